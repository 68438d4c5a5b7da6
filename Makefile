# The two commands of the README: `make run` and `make test`. Both install what is missing
# from Debian's archive, configure and build first.
BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
WINDOWS_DIR ?= build-windows
BENCH_DIR ?= build-bench
WEB_DIR ?= build-web
# Where `make serve-web` listens.
WEB_PORT ?= 8034
CMAKE_FLAGS ?=
# Warnings are errors in every build these targets make; a plain cmake build leaves them off.
WERROR ?= -DVELOMETRA_WERROR=ON
JOBS ?= 2

.PHONY: all deps build run test test-sanitize bench package windows package-windows web serve-web \
  package-web icons format check check-format lint clean

all: build

# Each target installs only what it needs from Debian's archive, by the groups of
# scripts/install-deps.sh: `make run` installs no Windows toolchain. `make deps` installs all.
DEPS_GROUPS := run suites windows web test bench package format lint icons
.PHONY: $(addprefix deps-,$(DEPS_GROUPS))
$(addprefix deps-,$(DEPS_GROUPS)): deps-%:
	@scripts/install-deps.sh $*

deps:
	@scripts/install-deps.sh

# Configuring the Linux build with its suites, and the Windows cross build.
CONFIGURE_LINUX = cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELOMETRA_TESTS=ON $(WERROR) $(CMAKE_FLAGS)
CONFIGURE_WINDOWS = cmake -S . -B $(WINDOWS_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake $(WERROR) $(CMAKE_FLAGS)

# The browser build with Debian's Emscripten. Its compiler runs on node, which finds Debian's
# JavaScript modules (acorn) only where NODE_PATH says; ctest runs the WebAssembly suites under
# node, without the experimental fetch that would read the .wasm as a URL.
WEB_NODE_PATH = /usr/share/nodejs$(if $(NODE_PATH),:$(NODE_PATH))
CONFIGURE_WEB = NODE_PATH=$(WEB_NODE_PATH) cmake -S . -B $(WEB_DIR) -G Ninja \
  -DCMAKE_BUILD_TYPE=Release -DVELOMETRA_TESTS=ON \
  -DCMAKE_TOOLCHAIN_FILE=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake \
  "-DCMAKE_CROSSCOMPILING_EMULATOR=$$(command -v node);--no-experimental-fetch" $(WERROR) $(CMAKE_FLAGS)

# The Linux program with its suites.
build: deps-suites
	$(CONFIGURE_LINUX)
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The program alone. A first configure leaves the suites out, since their packages are not
# installed for it; a build tree that has them keeps them.
run: deps-run
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  $(if $(wildcard $(BUILD_DIR)/CMakeCache.txt),,-DVELOMETRA_TESTS=OFF) $(WERROR) $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j $(JOBS) --target Velometra
	scripts/run.sh $(BUILD_DIR)/Velometra

# The Linux suite, the Windows program's suites under Wine (they need `make windows`) and the
# page's: its WebAssembly suites under node, the site and its archive, and the page in headless
# Chromium (`make package-web`, which makes the site first).
test: deps-test build windows package-web
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# The same suite built with AddressSanitizer and UndefinedBehaviorSanitizer. The exit-time leak
# scan comes on top of the program's own exit, so closing gets 3 s here instead of 1 s. Tests
# labelled `rebuild` build the Windows program in a folder of their own, which no sanitizer
# reaches: `make test` has run them. The page's tests (label web) test the browser build,
# not this one: `make test` runs them too.
test-sanitize: deps-test
	cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELOMETRA_SANITIZE=ON $(WERROR) $(CMAKE_FLAGS)
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	cd $(SANITIZE_DIR) && LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizer/lsan.supp \
	  VELOMETRA_EXIT_LIMIT_MS=3000 ctest --output-on-failure -j $(JOBS) -LE 'soak|wine|rebuild|web'

# The benchmarks beside their peers: on Linux, then the Windows program and its plain-GDI
# peer, cross-built and measured under Wine (skipped when Wine is missing), then the page in
# headless Chromium beside a plain canvas page and its floor (bench/web_bench.py).
bench: deps-bench web
	cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELOMETRA_BENCH=ON -DVELOMETRA_TESTS=OFF $(WERROR) $(CMAKE_FLAGS)
	cmake --build $(BENCH_DIR) -j $(JOBS)
	cmake -S . -B $(WINDOWS_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELOMETRA_BENCH=ON \
	  -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake $(WERROR) $(CMAKE_FLAGS)
	cmake --build $(WINDOWS_DIR) -j $(JOBS) --target Velometra velometra_peer_gdi
	$(BENCH_DIR)/bench/velometra_peer_check
	bench/run.sh $(BENCH_DIR) $(WINDOWS_DIR)
	/usr/bin/python3 bench/web_bench.py $(WEB_DIR)/site $${VELOMETRA_BENCH_SECONDS:-20} \
	  $${VELOMETRA_BENCH_ROUNDS:-2}

# The site: $(WEB_DIR)/site/, the page with its script, .wasm, font, icons, manifest and
# service worker, for any static web server; and the WebAssembly suites beside it.
web: deps-web
	$(CONFIGURE_WEB)
	NODE_PATH=$(WEB_NODE_PATH) cmake --build $(WEB_DIR) -j $(JOBS)

# Serves the site on this machine only, at the address it prints, until Ctrl-C.
serve-web: web
	@echo "Velometra: http://127.0.0.1:$(WEB_PORT)/"
	cd $(WEB_DIR)/site && python3 -m http.server --bind 127.0.0.1 $(WEB_PORT)

# The site as a zip archive with its licences: $(WEB_DIR)/velometra-web-<version>.zip.
package-web: web
	NODE_PATH=$(WEB_NODE_PATH) cmake --build $(WEB_DIR) --target package-web

# The Debian package: a Release build without the tests, packed by CPack into
# build-release/velometra_<version>_<arch>.deb.
package: deps-package
	cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELOMETRA_TESTS=OFF $(WERROR) $(CMAKE_FLAGS)
	cmake --build build-release -j $(JOBS)
	cd build-release && cpack -G DEB

# The native Windows program, cross-built with MinGW-w64: $(WINDOWS_DIR)/Velometra.exe, one
# statically linked executable, and the cross-built unit suite that `make test` runs under Wine.
windows: deps-windows
	$(CONFIGURE_WINDOWS)
	cmake --build $(WINDOWS_DIR) -j $(JOBS)

# The Windows installer: $(WINDOWS_DIR)/Velometra-<version>-x64.msi. Signed, executable and
# installer, when the environment gives a key (README, "Signing"): both are then made anew, so
# that none built unsigned, or signed with another key, is kept.
SIGNING_KEY := $(VELOMETRA_SIGN_PKCS12)$(VELOMETRA_SIGN_PKCS11_KEY)
package-windows: deps-windows
	$(CONFIGURE_WINDOWS)
	$(if $(SIGNING_KEY),rm -f $(WINDOWS_DIR)/Velometra.exe $(WINDOWS_DIR)/Velometra-*.msi)
	cmake --build $(WINDOWS_DIR) -j $(JOBS)

# Every size of the icon, the .ico and the window's compiled-in pixels, from
# packaging/icons/velometra.svg (the results are committed).
icons: deps-icons
	scripts/make-icons.sh

# The sources' checks (scripts/lint.sh). `make format` rewrites every tracked C++ source as
# .clang-format has it; `make check-format` only reports. `make lint` runs cppcheck and then
# clang-tidy (.clang-tidy) over src/ and fails on any finding; clang-tidy reads the compile
# commands of both builds, which it configures without building them.
format: deps-format
	scripts/lint.sh format

check-format: deps-format
	scripts/lint.sh check-format

lint: deps-lint
	$(CONFIGURE_LINUX)
	$(CONFIGURE_WINDOWS)
	$(CONFIGURE_WEB)
	JOBS=$(JOBS) scripts/lint.sh static $(BUILD_DIR) $(WINDOWS_DIR) $(WEB_DIR)

# What CI checks besides the suites.
check: check-format lint

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(BENCH_DIR) $(WINDOWS_DIR) $(WEB_DIR)
