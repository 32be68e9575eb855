# Pixmora: `make run` builds and starts the editor in a window, `make test` builds
# and passes every test. Both install missing Debian packages first.
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
BENCH_BUILD ?= build-bench
PACKAGE_BUILD ?= build-package
WEB_BUILD ?= build-web
WEB_PORT ?= 8000
PREFIX ?= /usr/local
FUZZ_SECONDS ?= 30

.PHONY: all deps build run run-creator test test-normal test-sanitize fuzz test-web web web-serve bench bench-web install package package-check format clean

all: build

deps:
	@scripts/install-deps.sh

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# The programs' own end statuses 0, 1 and 3 (done, refused or error report,
# switched off by closing the window) are a normal end of a run; 2 is a window
# that could not be opened (the program has said why), and fails the run.
OWN_END = status=$$?; [ $$status -le 3 ] && [ $$status -ne 2 ] || exit $$status

# Only the program it starts is built, not the tests.
run: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target pxedit
	@scripts/prepare-pictures.sh pictures
	cd pictures && ../$(BUILD)/editor/pxedit; $(OWN_END)

run-creator: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target pxnew
	@scripts/prepare-pictures.sh pictures
	cd pictures && ../$(BUILD)/creator/pxnew; $(OWN_END)

test: test-normal test-sanitize fuzz test-web

# The test builds turn every warning into an error: gcc builds the normal one,
# clang the sanitized one, so both compilers pass every test.
test-normal: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPIXMORA_WERROR=ON
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# A sanitizer build folder made by gcc before would keep gcc: CC only counts when
# a folder is first configured.
test-sanitize: deps
	@if [ -f $(ASAN_BUILD)/CMakeCache.txt ] && ! grep -q '^CMAKE_CXX_COMPILER:.*clang' $(ASAN_BUILD)/CMakeCache.txt; then rm -rf $(ASAN_BUILD); fi
	CC=clang CXX=clang++ cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DPIXMORA_SANITIZE=ON -DPIXMORA_WERROR=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS)

# Both targets fuzz side by side, so CI waits FUZZ_SECONDS once; either failing
# fails the run (after both have finished and said why).
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPIXMORA_FUZZ=ON -DPIXMORA_TESTS=OFF -DPIXMORA_WERROR=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_picture fuzz_keys
	scripts/run-fuzz.sh $(FUZZ_BUILD)/tests/fuzz/fuzz_picture $(FUZZ_SECONDS) & picture=$$!; \
	scripts/run-fuzz.sh $(FUZZ_BUILD)/tests/fuzz/fuzz_keys $(FUZZ_SECONDS) & keys=$$!; \
	status=0; wait $$picture || status=1; wait $$keys || status=1; exit $$status

# The web page: the programs compiled by Debian's Emscripten into build-web/,
# ready for any static host. The font converter runs at build time, so it comes
# from the native build. em++ needs Debian's own Node modules (acorn).
WEB_ENV = NODE_PATH=/usr/share/nodejs
web:
	@scripts/install-deps.sh --web
	@[ -f $(BUILD)/CMakeCache.txt ] || cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS) --target pxm_fontgen
	$(WEB_ENV) emcmake cmake -S . -B $(WEB_BUILD) -DPIXMORA_WEB=ON -DCMAKE_BUILD_TYPE=Release -DPIXMORA_HOST_FONTGEN=$(CURDIR)/$(BUILD)/tools/pxm_fontgen
	$(WEB_ENV) cmake --build $(WEB_BUILD) -j $(JOBS)
	@scripts/web-node-modules.sh

web-serve: web
	@echo "Pixmora: http://127.0.0.1:$(WEB_PORT)/ (Ctrl+C ends)"
	python3 -m http.server $(WEB_PORT) --bind 127.0.0.1 --directory $(WEB_BUILD)/page

# The page's tests in a headless Chromium, against the native build's headless
# display; they skip, saying why, where Emscripten or Chromium cannot be installed.
test-web:
	@scripts/test-web.sh $(BUILD) $(WEB_BUILD)

# Beside the Google Benchmark figures, the side-by-side comparison with Pillow and
# ImageMagick (BENCH_COMPARE_FLAGS=--magick-all also draws W2 and W3 with
# ImageMagick, which takes minutes), the batch export and the timelapse against
# Pillow, the idle CPU of the programs in a window, and the editor's start on the
# headless display.
BENCH_COMPARE_FLAGS ?=
bench:
	@scripts/install-deps.sh --bench
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DPIXMORA_BENCH=ON -DPIXMORA_TESTS=OFF
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	$(BENCH_BUILD)/bench/pixmora_bench
	/usr/bin/python3 bench/compare.py $(BENCH_BUILD)/exporter/pxrender --replay $(BENCH_BUILD)/bench/pixmora_bench $(BENCH_COMPARE_FLAGS)
	/usr/bin/python3 bench/batch_compare.py $(BENCH_BUILD)/exporter/pxrender
	/usr/bin/python3 bench/timelapse_compare.py $(BENCH_BUILD)/exporter/pxrender
	/usr/bin/python3 bench/idle_cpu.py $(BENCH_BUILD)
	/usr/bin/python3 bench/start_time.py $(BENCH_BUILD)
	$(MAKE) --no-print-directory bench-web

# The web page's figures in a headless Chromium: size, load to banner, key to
# frame, key to stored, idle CPU; then Lighthouse's scores, the page served
# compressed.
bench-web: web
	node web/tests/page_bench.mjs $(WEB_BUILD)
	@scripts/web-node-modules.sh --lighthouse
	node web/tests/page_lighthouse.mjs $(WEB_BUILD)

# DESTDIR, when given, is put before the prefix, as packaging tools expect.
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# The Debian package, built apart from the test builds, lands here as
# pixmora_VERSION_ARCH.deb: `apt install ./pixmora_*.deb` installs it. Debian's
# rules want the system's shared libraries in a package, so it links them
# shared; lintian must then find no error and no warning.
# The compiler and linker flags are Debian's own, all of its hardening included
# (fortified functions, a stack protector, position-independent programs,
# relocations read-only and bound at start).
PACKAGE_DEB = pixmora_$$(sed -n 's/^project(Pixmora VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)_$$(dpkg --print-architecture).deb
PACKAGE_FLAGS = DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get
package:
	@scripts/install-deps.sh --packaging
	cmake -S . -B $(PACKAGE_BUILD) -DCMAKE_BUILD_TYPE=Release -DPIXMORA_TESTS=OFF -DPIXMORA_STATIC_RENDERER=OFF -DPIXMORA_DEBIAN_PACKAGE=ON \
	  -DCMAKE_C_FLAGS="$$($(PACKAGE_FLAGS) CPPFLAGS) $$($(PACKAGE_FLAGS) CFLAGS)" \
	  -DCMAKE_CXX_FLAGS="$$($(PACKAGE_FLAGS) CPPFLAGS) $$($(PACKAGE_FLAGS) CXXFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$($(PACKAGE_FLAGS) LDFLAGS)" -DCMAKE_MODULE_LINKER_FLAGS="$$($(PACKAGE_FLAGS) LDFLAGS)"
	cmake --build $(PACKAGE_BUILD) -j $(JOBS)
	cd $(PACKAGE_BUILD) && cpack
	cp $(PACKAGE_BUILD)/pixmora_*.deb .
	lintian -EvIL +pedantic --fail-on error,warning $(PACKAGE_DEB)

# Installs the package on a clean Debian root and runs the programs (root only).
package-check: package
	@scripts/install-deps.sh --package-check
	scripts/check-package.sh $(PACKAGE_DEB)

# The house style (.clang-format at the root) applied to every source.
format:
	git ls-files '*.cpp' '*.h' '*.c' | grep -v '^tests/fuzz/corpus/' | xargs clang-format -i --style=file

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(BENCH_BUILD) $(PACKAGE_BUILD) $(WEB_BUILD)
