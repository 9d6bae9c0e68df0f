# The two commands of the README: `make run` and `make test`. Everything else is CMake's.
BUILD ?= build
CMAKE_FLAGS ?=

.PHONY: all build run test sanitize bench package clean

all: build

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: $(BUILD)/build.ninja
	cmake --build $(BUILD)

# Builds qvl and starts it in book/, a ready folder made on the first run.
run: build
	@mkdir -p book
	@[ -e book/zips.db ] || { [ -f data/zips.db ] && cp data/zips.db book/zips.db; } || : > book/zips.db
	cd book && ../$(BUILD)/qvl

# Builds everything and runs every test: unit tests and the end-to-end tests of the real binary.
test: build
	cd $(BUILD) && ctest --output-on-failure -j$$(nproc)

sanitize:
	$(MAKE) BUILD=build-san CMAKE_FLAGS="-DQVL_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug" build
	cd build-san && ctest --output-on-failure -j$$(nproc) -L unit

bench:
	$(MAKE) BUILD=build-bench CMAKE_FLAGS="-DQVL_BENCH=ON -DCMAKE_BUILD_TYPE=Release" build
	bench/run.sh build-bench

# The Debian package of an installed qvl, built from $(BUILD): $(BUILD)/qvl_VERSION_ARCH.deb.
package: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf build build-san build-bench
