# The two commands of the README: `make run` and `make test`. Both install what they need.
BUILD      ?= build
# Objects are shared between the build folders (and checkouts) through ccache.
export CCACHE_BASEDIR := $(CURDIR)
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
CMAKE_ARGS ?=
JOBS       ?= $(shell nproc)

.PHONY: deps configure build run test package test-noqt asan bench fuzz format format-check clean

deps:
	bash scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/src/gui/brivano_gui

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) --timeout 600

# The Debian package of the programs, the help, the icons and the examples, then checked from
# outside the build tree: unpacked without root into a temporary folder, its programs started there.
package: build
	cd $(BUILD) && cpack -G DEB
	bash tests/package/check_installed.sh --deb "$$(ls -t $(BUILD)/brivano-kavunde_*.deb | head -n 1)"

# The layers without Qt, their tests and the command line, built with Qt switched off: proves that
# runtime, core, charts and workbench never reach for Qt.
NOQT_BUILD ?= build-noqt
test-noqt: deps
	cmake -S . -B $(NOQT_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRIVANO_WITH_QT=OFF -DBRIVANO_BENCH=OFF $(CMAKE_ARGS)
	cmake --build $(NOQT_BUILD) -j $(JOBS)
	cd $(NOQT_BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

asan: deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRIVANO_SANITIZE=ON -DBRIVANO_BENCH=OFF $(CMAKE_ARGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS) --timeout 1200

bench: build
	bash bench/run.sh $(BUILD)

fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRIVANO_FUZZ=ON -DBRIVANO_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

format:
	find src tests bench -name '*.cpp' -o -name '*.h' | xargs clang-format -i

# Fails when a file is not formatted as `make format` leaves it (CI runs it).
format-check: deps
	find src tests bench -name '*.cpp' -o -name '*.h' | xargs clang-format --dry-run -Werror

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
