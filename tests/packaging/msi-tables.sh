#!/usr/bin/env bash
# Reads the installer's tables with msitools and checks what Windows' installer validation and
# a reinstall depend on:
#   - the summary's platform and language (x64;1033);
#   - the upgrade code, and Upgrade rows that replace an installed earlier version and an
#     installed build of this same version, that stop on a newer one, with
#     RemoveExistingProducts scheduled to act on them; each row's property its own and
#     secure (ICE61);
#   - icons named with .ico, and every icon reference naming one of them;
#   - the shortcut's component kept by a registry key path under HKMU (-1), the root that
#     follows the install's scope.
#
#   msi-tables.sh MSI VERSION UPGRADE-CODE
#   msi-tables.sh --mutate MSI VERSION UPGRADE-CODE WORK
#     checks broken copies of MSI instead (made in WORK) and requires each to be rejected for
#     the right reason, so a checker that accepts anything cannot pass.
set -euo pipefail

# Rows of a table, header lines dropped, one row per line. Fields are separated by US (0x1f)
# rather than msiinfo's tab: `read` would merge a run of tabs, losing the empty fields.
# msiinfo writes a table's binary fields out as files beside it: it runs in a scratch folder.
us=$'\037'
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
table() {
  local rows
  rows=$(cd "$scratch" && msiinfo export "$(realpath "$1")" "$2") ||
    { echo "FAIL: cannot read table $2 of $1" >&2; return 1; }
  tail -n +4 <<<"$rows" | tr -d '\r' | tr '\t' "$us"
}

# Compares dotted versions: prints -1, 0 or 1.
version_cmp() {
  local -a a b
  local i
  IFS=. read -ra a <<<"$1"
  IFS=. read -ra b <<<"$2"
  for i in 0 1 2 3; do
    if ((${a[i]:-0} < ${b[i]:-0})); then echo -1; return; fi
    if ((${a[i]:-0} > ${b[i]:-0})); then echo 1; return; fi
  done
  echo 0
}

check() {
  local msi=$1 version=$2 code=$3
  local failures=0
  fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
  }
  [ -f "$msi" ] || { echo "FAIL: $msi not built (make package-windows)"; return 1; }

  local template
  template=$(msiinfo suminfo "$msi" | sed -n 's/^Template: //p')
  [ "$template" = "x64;1033" ] || fail "summary template is \"$template\", not x64;1033"

  local properties
  properties=$(table "$msi" Property)
  property() { awk -F"$us" -v k="$1" '$1 == k { print $2 }' <<<"$properties"; }
  [ "$(property ProductVersion)" = "$version" ] || fail "ProductVersion is not $version"
  [ "$(property UpgradeCode)" = "{$code}" ] || fail "UpgradeCode is not {$code}"
  [ "$(property ALLUSERS)" = "1" ] || fail "ALLUSERS is not 1 (a per-machine install)"

  # Icons: named .ico, and every reference names one.
  local icons
  icons=$(table "$msi" Icon | cut -d"$us" -f1)
  [ -n "$icons" ] || fail "no Icon rows"
  local icon
  for icon in $icons; do
    [[ $icon == *.ico ]] || fail "icon \"$icon\" is not named .ico"
  done
  has_icon() { grep -qxF -- "$1" <<<"$icons"; }
  has_icon "$(property ARPPRODUCTICON)" ||
    fail "ARPPRODUCTICON \"$(property ARPPRODUCTICON)\" is not in the Icon table"

  # Shortcuts: icon from the Icon table; component kept by a registry value under HKMU.
  local shortcuts components registry
  shortcuts=$(table "$msi" Shortcut)
  components=$(table "$msi" Component)
  registry=$(table "$msi" Registry)
  [ -n "$shortcuts" ] || fail "no Shortcut rows"
  local name component shortcut_icon attributes key_path root
  while IFS=$us read -r name _ _ component _ _ _ _ shortcut_icon _; do
    [ -n "$name" ] || continue
    has_icon "$shortcut_icon" || fail "shortcut $name: icon \"$shortcut_icon\" is not in the Icon table"
    read -r attributes key_path < <(awk -F"$us" -v c="$component" '$1 == c { print $4, $6 }' <<<"$components") ||
      attributes=
    if [ -z "${attributes:-}" ]; then
      fail "shortcut $name: component $component is not in the Component table"
      continue
    fi
    # msidbComponentAttributesRegistryKeyPath
    ((attributes & 4)) || fail "shortcut $name: component $component has no registry key path"
    root=$(awk -F"$us" -v r="$key_path" -v c="$component" '$1 == r && $6 == c { print $2 }' <<<"$registry")
    [ "$root" = "-1" ] || fail "shortcut $name: key path $key_path has root \"$root\", not HKMU (-1)"
  done <<<"$shortcuts"
  while IFS=$us read -r name root _; do
    [ -n "$name" ] || continue
    ((root >= -1 && root <= 3)) || fail "registry value $name: root $root is no registry root"
  done <<<"$registry"

  # Upgrades. Which installed version would this package replace (a row without
  # msidbUpgradeAttributesOnlyDetect, 2), and which does it only detect?
  local upgrades secure
  upgrades=$(table "$msi" Upgrade)
  secure=";$(property SecureCustomProperties);"
  # rows_for VERSION: "replace PROPERTY" or "detect PROPERTY" for every row of this upgrade
  # code whose range holds VERSION (bits 256 and 512 make its ends inclusive).
  rows_for() {
    local v=$1 row_code min max attrs prop lower upper
    while IFS=$us read -r row_code min max _ attrs _ prop; do
      [ "$row_code" = "{$code}" ] || continue
      lower=1 upper=1
      if [ -n "$min" ]; then
        case $(version_cmp "$v" "$min") in
        -1) lower=0 ;;
        0) ((attrs & 256)) || lower=0 ;;
        esac
      fi
      if [ -n "$max" ]; then
        case $(version_cmp "$v" "$max") in
        1) upper=0 ;;
        0) ((attrs & 512)) || upper=0 ;;
        esac
      fi
      if ((lower && upper)); then
        if ((attrs & 2)); then echo "detect $prop"; else echo "replace $prop"; fi
      fi
    done <<<"$upgrades"
  }
  local older newer verdicts prop
  older=$(awk -F. '{ print $1 - 1 ".0.0.0" }' <<<"$version")
  newer=$(awk -F. '{ print $1 "." $2 "." $3 + 1 ".0" }' <<<"$version")
  for v in "$older" "$version"; do
    verdicts=$(rows_for "$v")
    if ! grep -q '^replace ' <<<"$verdicts"; then
      fail "an installed $v is not replaced (this version: $version)"
    fi
    for prop in $(sed -n 's/^replace //p' <<<"$verdicts"); do
      [[ $secure == *";$prop;"* ]] || fail "upgrade property $prop is not in SecureCustomProperties"
    done
  done
  verdicts=$(rows_for "$newer")
  if grep -q '^replace ' <<<"$verdicts" || ! grep -q '^detect ' <<<"$verdicts"; then
    fail "an installed newer version $newer is not only detected"
  fi
  for prop in $(sed -n 's/^detect //p' <<<"$verdicts"); do
    table "$msi" LaunchCondition | cut -d"$us" -f1 | grep -q "NOT $prop\b" ||
      fail "no launch condition stops the install over a newer version ($prop)"
  done
  # ICE61: every Upgrade row sets a property of its own, and each is secure (passed on to the
  # installation's server side).
  local shared
  shared=$(cut -d"$us" -f7 <<<"$upgrades" | sort | uniq -d)
  [ -z "$shared" ] || fail "Upgrade property $(echo $shared) is set by more than one row (ICE61)"
  for prop in $(cut -d"$us" -f7 <<<"$upgrades"); do
    [[ $secure == *";$prop;"* ]] || fail "upgrade property $prop is not in SecureCustomProperties"
  done

  local sequence find remove validate initialize
  sequence=$(table "$msi" InstallExecuteSequence)
  at() { awk -F"$us" -v a="$1" '$1 == a { print $3 }' <<<"$sequence"; }
  find=$(at FindRelatedProducts) remove=$(at RemoveExistingProducts)
  validate=$(at InstallValidate) initialize=$(at InstallInitialize)
  [ -n "$find" ] || fail "FindRelatedProducts is not scheduled"
  if [ -z "$remove" ]; then
    fail "RemoveExistingProducts is not scheduled"
  elif ((remove < validate || remove > initialize)); then
    fail "RemoveExistingProducts ($remove) is not between InstallValidate and InstallInitialize"
  fi

  if ((failures > 0)); then
    echo "$failures check(s) failed on $msi"
    return 1
  fi
  echo "$msi: summary, upgrades, icons, shortcut and registry as expected"
}

if [ "${1:-}" != "--mutate" ]; then
  check "$@"
  exit
fi

shift
msi=$1 version=$2 code=$3 work=$4
rm -rf "$work"
mkdir -p "$work"
ico=$(mktemp -p "$work")
msiinfo extract "$msi" Icon.velometra.ico >"$ico"
failures=0
# mutation NAME REASON MSIBUILD-ARGS...: a copy changed by msibuild must fail for REASON.
mutation() {
  local name=$1 reason=$2
  shift 2
  cp "$msi" "$work/$name.msi"
  msibuild "$work/$name.msi" "$@" || { echo "$name: msibuild failed"; failures=$((failures + 1)); return; }
  local output code=0
  output=$(check "$work/$name.msi" "$version" "$code_under_test") || code=$?
  if [ "$code" -eq 0 ]; then
    echo "$name: accepted, but it should have been rejected"
    failures=$((failures + 1))
  elif ! grep -q "FAIL: .*$reason" <<<"$output"; then
    echo "$name: rejected, but not for \"$reason\":"
    echo "$output"
    failures=$((failures + 1))
  else
    echo "$name: rejected ($reason)"
  fi
}
code_under_test=$code
subject=$(msiinfo suminfo "$msi" | sed -n 's/^Subject: //p')
author=$(msiinfo suminfo "$msi" | sed -n 's/^Author: //p')

mutation x86_template "not x64;1033" -s "$subject" "$author" "Intel;1033"
mutation italian_template "not x64;1033" -s "$subject" "$author" "x64;1040"
mutation other_upgrade_code "UpgradeCode" \
  -q "UPDATE Property SET Value = '{00000000-0000-0000-0000-000000000000}' WHERE Property = 'UpgradeCode'"
mutation per_user "ALLUSERS" -q "DELETE FROM Property WHERE Property = 'ALLUSERS'"
mutation icon_without_extension "is not named .ico" \
  -q "UPDATE Icon SET Name = 'VelometraIcon'" -a Icon.VelometraIcon "$ico" \
  -q "UPDATE Shortcut SET Icon_ = 'VelometraIcon'" \
  -q "UPDATE Property SET Value = 'VelometraIcon' WHERE Property = 'ARPPRODUCTICON'"
mutation shortcut_icon_missing "is not in the Icon table" -q "UPDATE Shortcut SET Icon_ = 'other.ico'"
mutation product_icon_missing "ARPPRODUCTICON" \
  -q "UPDATE Property SET Value = 'other.ico' WHERE Property = 'ARPPRODUCTICON'"
mutation hklm_key_path "not HKMU" -q "UPDATE Registry SET Root = 2"
mutation hkcr_key_path "not HKMU" -q "UPDATE Registry SET Root = 0"
mutation unknown_root "no registry root" -q "UPDATE Registry SET Root = 4"
mutation file_key_path "no registry key path" -q "UPDATE Component SET Attributes = 256"
mutation no_same_version_row "an installed $version is not replaced" \
  -q "DELETE FROM Upgrade WHERE Attributes = 769"
# libmsi cannot change a key column in place: a changed row is deleted and inserted anew.
same_version_row() { # same_version_row ATTRIBUTES [PROPERTY]
  echo "INSERT INTO Upgrade (UpgradeCode, VersionMin, VersionMax, Attributes, ActionProperty)" \
    "VALUES ('{$code}', '$version', '$version', $1, '${2:-VELOMETRA_SAME_VERSION_DETECTED}')"
}
mutation same_version_detected_only "an installed $version is not replaced" \
  -q "DELETE FROM Upgrade WHERE Attributes = 769" -q "$(same_version_row 771)"
mutation same_version_max_exclusive "an installed $version is not replaced" \
  -q "DELETE FROM Upgrade WHERE Attributes = 769" -q "$(same_version_row 257)"
mutation no_older_row "is not replaced" -q "DELETE FROM Upgrade WHERE Attributes = 1"
mutation newer_replaced "newer version .* is not only detected" \
  -q "DELETE FROM Upgrade WHERE Attributes = 2" \
  -q "INSERT INTO Upgrade (UpgradeCode, VersionMin, Attributes, ActionProperty) VALUES ('{$code}', '$version', 0, 'WIX_DOWNGRADE_DETECTED')"
mutation no_downgrade_stop "no launch condition" \
  -q "DELETE FROM LaunchCondition WHERE Condition = 'NOT WIX_DOWNGRADE_DETECTED'"
mutation insecure_property "SecureCustomProperties" \
  -q "UPDATE Property SET Value = 'WIX_DOWNGRADE_DETECTED' WHERE Property = 'SecureCustomProperties'"
mutation same_version_insecure "VELOMETRA_SAME_VERSION_DETECTED is not in SecureCustomProperties" \
  -q "UPDATE Property SET Value = 'WIX_DOWNGRADE_DETECTED;WIX_UPGRADE_DETECTED' WHERE Property = 'SecureCustomProperties'"
mutation shared_upgrade_property "set by more than one row" \
  -q "DELETE FROM Upgrade WHERE Attributes = 769" -q "$(same_version_row 769 WIX_UPGRADE_DETECTED)"
mutation no_remove_existing "RemoveExistingProducts is not scheduled" \
  -q "DELETE FROM InstallExecuteSequence WHERE Action = 'RemoveExistingProducts'"
mutation remove_after_install "RemoveExistingProducts (.*) is not between" \
  -q "UPDATE InstallExecuteSequence SET Sequence = 6700 WHERE Action = 'RemoveExistingProducts'"
mutation no_find_related "FindRelatedProducts" \
  -q "DELETE FROM InstallExecuteSequence WHERE Action = 'FindRelatedProducts'"

if ((failures > 0)); then
  echo "FAIL: $failures broken installer(s) got past the checker"
  exit 1
fi
