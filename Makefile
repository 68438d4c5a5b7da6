# The two commands of the README: `make run` and `make test`. Both install what is missing
# from Debian's archive, configure and build first.
BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
WINDOWS_DIR ?= build-windows
BENCH_DIR ?= build-bench
CMAKE_FLAGS ?=
# Warnings are errors in every build these targets make; a plain cmake build leaves them off.
WERROR ?= -DVELOMETRA_WERROR=ON
JOBS ?= 2

.PHONY: all deps build run test test-sanitize bench package windows package-windows format lint clean

all: build

deps:
	@scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(WERROR) $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	scripts/run.sh $(BUILD_DIR)/Velometra

# The Linux suite, and the Windows program's suites under Wine (they need `make windows`).
test: build windows
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# The same suite built with AddressSanitizer and UndefinedBehaviorSanitizer. The exit-time leak
# scan comes on top of the program's own exit, so closing gets 3 s here instead of 1 s.
test-sanitize: deps
	cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELOMETRA_SANITIZE=ON $(WERROR) $(CMAKE_FLAGS)
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	cd $(SANITIZE_DIR) && LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizer/lsan.supp \
	  VELOMETRA_EXIT_LIMIT_MS=3000 ctest --output-on-failure -j $(JOBS) -LE 'soak|wine'

# The benchmarks beside their peers: on Linux, then the Windows program and its plain-GDI
# peer, cross-built and measured under Wine (skipped when Wine is missing).
bench: deps
	cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELOMETRA_BENCH=ON -DVELOMETRA_TESTS=OFF $(WERROR) $(CMAKE_FLAGS)
	cmake --build $(BENCH_DIR) -j $(JOBS)
	cmake -S . -B $(WINDOWS_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELOMETRA_BENCH=ON \
	  -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake $(WERROR) $(CMAKE_FLAGS)
	cmake --build $(WINDOWS_DIR) -j $(JOBS) --target Velometra velometra_peer_gdi
	$(BENCH_DIR)/bench/velometra_peer_check
	bench/run.sh $(BENCH_DIR) $(WINDOWS_DIR)

# The Debian package: a Release build without the tests, packed by CPack into
# build-release/velometra_<version>_<arch>.deb.
package: deps
	cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELOMETRA_TESTS=OFF $(WERROR) $(CMAKE_FLAGS)
	cmake --build build-release -j $(JOBS)
	cd build-release && cpack -G DEB

# The native Windows program, cross-built with MinGW-w64: $(WINDOWS_DIR)/Velometra.exe, one
# statically linked executable, and the cross-built unit suite that `make test` runs under Wine.
windows: deps
	cmake -S . -B $(WINDOWS_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake $(WERROR) $(CMAKE_FLAGS)
	cmake --build $(WINDOWS_DIR) -j $(JOBS)

# The Windows installer: $(WINDOWS_DIR)/Velometra-<version>-x64.msi.
package-windows: windows
	cmake --build $(WINDOWS_DIR) --target msi

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

lint: build
	clang-tidy -p $(BUILD_DIR) --quiet $$(git ls-files 'src/*.cpp')
	cppcheck --enable=warning,style,performance --std=c++20 --inline-suppr --quiet \
	  --suppress=missingIncludeSystem -I src $$(git ls-files 'src/*.cpp')

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(BENCH_DIR) $(WINDOWS_DIR)
