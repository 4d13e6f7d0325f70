# The README's commands. Each installs what is missing, configures, builds and runs.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

SAN_BUILD ?= build-sanitize
THREAD_BUILD ?= build-thread
FUZZ_BUILD ?= build-fuzz
LINT_JOBS ?= 6
FUZZ_SECONDS ?= 60
FUZZ_WORKERS ?= 1
# The short run of each fuzz target in test-sanitize: a fixed number of inputs from a fixed seed.
SHORT_FUZZ_RUNS ?= 3000
# The two targets that estimate every input (video frames, pictures up to 1024 a side) take fewer.
SHORT_SLOW_FUZZ_RUNS ?= 800
# Third-party libraries (Qt, fontconfig, GStreamer) keep allocations until exit; our own leaks are
# still reported by the fuzz runs, which load none of them.
SAN_ENV = ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

.PHONY: deps configure build test bench python test-python test-sanitize test-thread fuzz lint style package clean

deps:
	bash scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

bench: build
	bash scripts/run-bench.sh $(BUILD)

# The Python package trellon for /usr/bin/python3, installed by pip as a package (pip show
# trellon) into that interpreter's local packages (/usr/local/lib/python3.11/dist-packages on
# Debian 12), its module built in this build folder. Debian marks its Python as managed by apt, so
# pip is told that this one local package is ours.
python: configure
	TRELLON_CMAKE_BUILD=$(BUILD) /usr/bin/python3 -m pip install --no-build-isolation --no-deps --break-system-packages .

# The Python tests alone, with the two programs they compare against.
test-python: configure
	cmake --build $(BUILD) -j $(JOBS) --target _trellon trellon-cli trellon-scenes
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600 -R '^python\.'

# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer, then a short run of each
# fuzz target.
test-sanitize: deps
	cmake -S . -B $(SAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRELLON_SANITIZE=ON -DTRELLON_BUILD_BENCH=OFF
	cmake --build $(SAN_BUILD) -j $(JOBS)
	cd $(SAN_BUILD) && $(SAN_ENV) ctest --output-on-failure -j $(JOBS) --timeout 900
	$(MAKE) fuzz FUZZ_RUNS=$(SHORT_FUZZ_RUNS) FUZZ_RUNS_SLOW=$(SHORT_SLOW_FUZZ_RUNS)

# The tests that run estimators at once (several estimators in threads, one estimate over helper
# threads, batches with several workers, with and without inspection, ground truth read side by
# side) under ThreadSanitizer; any report fails them.
THREAD_TESTS = Parallel|BatchCommandTest|LabelsFileTest|InspectionFilesTest|render_test_scenes|ThreadTeam|ThreadedEstimate|HtmlPagePartsTest|HtmlComparePageTest|DecoderMessagesTest|PictureLimitTest
test-thread: deps
	cmake -S . -B $(THREAD_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRELLON_SANITIZE_THREAD=ON -DTRELLON_BUILD_BENCH=OFF -DTRELLON_BUILD_GUI=OFF $(CMAKE_FLAGS)
	cmake --build $(THREAD_BUILD) -j $(JOBS)
	cd $(THREAD_BUILD) && TSAN_OPTIONS=halt_on_error=1:exitcode=66:suppressions=$(CURDIR)/testing/tsan-suppressions.txt ctest --output-on-failure -j $(JOBS) --timeout 900 -R '$(THREAD_TESTS)'

fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRELLON_BUILD_FUZZ=ON -DTRELLON_SANITIZE=ON -DTRELLON_BUILD_GUI=OFF -DTRELLON_BUILD_TESTS=OFF -DTRELLON_BUILD_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target ground_truth_fuzz labels_fuzz records_fuzz picture_fuzz video_fuzz methods_fuzz make_fuzz_seeds
	FUZZ_RUNS=$(FUZZ_RUNS) FUZZ_RUNS_SLOW=$(FUZZ_RUNS_SLOW) bash scripts/run-fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_WORKERS)

# clang-tidy over every source file the build compiles; fails on any finding. It builds first so
# that Qt's generated headers exist.
lint: build
	bash scripts/lint.sh $(BUILD) $(LINT_JOBS)

# clang-format over every tracked C++ file and pyflakes over python/; fails on a finding.
style: deps
	bash scripts/check-style.sh

# The Debian package of the three programs, build/trellon_VERSION_ARCH.deb.
package: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(THREAD_BUILD) $(FUZZ_BUILD)

include mk/demo.mk
