# The two commands of the README: `make run` and `make test`. Both install what is missing
# from Debian's archive, configure and build first.
BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
BENCH_DIR ?= build-bench
CMAKE_FLAGS ?=
# Warnings are errors in every build these targets make; a plain cmake build leaves them off.
WERROR ?= -DVELOMETRA_WERROR=ON
JOBS ?= 2

.PHONY: all deps build run test test-sanitize bench package format lint clean

all: build

deps:
	@scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(WERROR) $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	scripts/run.sh $(BUILD_DIR)/Velometra

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# The same suite built with AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: deps
	cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELOMETRA_SANITIZE=ON $(WERROR) $(CMAKE_FLAGS)
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	cd $(SANITIZE_DIR) && LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizer/lsan.supp ctest --output-on-failure -j $(JOBS) -LE soak

bench: deps
	cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELOMETRA_BENCH=ON -DVELOMETRA_TESTS=OFF $(WERROR) $(CMAKE_FLAGS)
	cmake --build $(BENCH_DIR) -j $(JOBS)
	bench/run.sh $(BENCH_DIR)

# The Debian package: a Release build without the tests, packed by CPack into
# build-release/velometra_<version>_<arch>.deb.
package: deps
	cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELOMETRA_TESTS=OFF $(WERROR) $(CMAKE_FLAGS)
	cmake --build build-release -j $(JOBS)
	cd build-release && cpack -G DEB

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

lint: build
	clang-tidy -p $(BUILD_DIR) --quiet $$(git ls-files 'src/*.cpp')
	cppcheck --enable=warning,style,performance --std=c++20 --inline-suppr --quiet \
	  --suppress=missingIncludeSystem -I src $$(git ls-files 'src/*.cpp')

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(BENCH_DIR)
