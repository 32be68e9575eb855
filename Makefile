# Pixmora: `make run` builds and starts the editor in a window, `make test` builds
# and passes every test. Both install missing Debian packages first.
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
BENCH_BUILD ?= build-bench
FUZZ_SECONDS ?= 30

.PHONY: all deps build run run-creator test test-normal test-sanitize fuzz bench clean

all: build

deps:
	@scripts/install-deps.sh

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# The programs' own end statuses (0 to 3: done, refused or error report, no
# display, switched off by closing the window) are a normal end of a run.
OWN_END = status=$$?; [ $$status -le 3 ] || exit $$status

run: build
	@scripts/prepare-pictures.sh pictures
	cd pictures && ../$(BUILD)/editor/pxedit; $(OWN_END)

run-creator: build
	@scripts/prepare-pictures.sh pictures
	cd pictures && ../$(BUILD)/creator/pxnew; $(OWN_END)

test: test-normal test-sanitize fuzz

test-normal: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-sanitize: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DPIXMORA_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS)

fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPIXMORA_FUZZ=ON -DPIXMORA_TESTS=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_picture
	scripts/run-fuzz.sh $(FUZZ_BUILD)/tests/fuzz/fuzz_picture $(FUZZ_SECONDS)

# Beside the Google Benchmark figures, the side-by-side comparison with Pillow and
# ImageMagick (BENCH_COMPARE_FLAGS=--magick-all also draws W2 and W3 with
# ImageMagick, which takes minutes), and the idle CPU of the programs in a window.
BENCH_COMPARE_FLAGS ?=
bench:
	@scripts/install-deps.sh --bench
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DPIXMORA_BENCH=ON -DPIXMORA_TESTS=OFF
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	$(BENCH_BUILD)/bench/pixmora_bench
	/usr/bin/python3 bench/compare.py $(BENCH_BUILD)/tools/pxrender --replay $(BENCH_BUILD)/bench/pixmora_bench $(BENCH_COMPARE_FLAGS)
	/usr/bin/python3 bench/idle_cpu.py $(BENCH_BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(BENCH_BUILD)
