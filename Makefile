# The front door. `make run` and `make test` install what is missing, build and go.
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
GENERATOR  ?= Ninja
CMAKE_ARGS ?=
FUZZ_SECONDS ?= 60
CTEST_JOBS ?= $(shell nproc)
# Seconds a test may take before it counts as failed, so a hung test cannot hold the run.
CTEST_TIMEOUT ?= 300

CONFIGURE = cmake -S . -G $(GENERATOR) -DTELLWAVE_WERROR=ON $(CMAKE_ARGS)

.PHONY: all build deps test test-unit lint-qml test-asan bench fuzz run server snapshots format tidy clean \
        install release

all: build

deps:
	@scripts/install-deps.sh

$(BUILD)/build.ninja:
	$(CONFIGURE) -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

$(ASAN_BUILD)/build.ninja:
	$(CONFIGURE) -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DTELLWAVE_SANITIZE=ON \
	    -DTELLWAVE_WITH_QT=OFF -DTELLWAVE_BENCH=OFF

$(FUZZ_BUILD)/build.ninja:
	CC=clang CXX=clang++ $(CONFIGURE) -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DTELLWAVE_FUZZ=ON -DTELLWAVE_WITH_QT=OFF -DTELLWAVE_BENCH=OFF

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD)

test: lint-qml test-unit test-asan

test-unit: build
	cd $(BUILD) && ctest --output-on-failure --timeout $(CTEST_TIMEOUT) -j $(CTEST_JOBS)

# qmllint over every QML module; it exits non-zero on any warning, and so fails the tests.
lint-qml: build
	cmake --build $(BUILD) --target all_qmllint

# The unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan: deps $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	    ctest --output-on-failure --timeout $(CTEST_TIMEOUT) -j $(CTEST_JOBS) -L unit

bench: build
	cmake --build $(BUILD) --target benches
	@for b in $(BUILD)/bench/*_bench; do echo "== $$b"; $$b || exit 1; done

# Each fuzz target for FUZZ_SECONDS, growing its corpus under the fuzz build.
fuzz: deps $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) --target fuzzers
	@for f in $(FUZZ_BUILD)/fuzz/*_fuzzer; do \
	    name=$$(basename $$f); corpus=$(FUZZ_BUILD)/corpus/$$name; mkdir -p $$corpus; \
	    echo "== $$name for $(FUZZ_SECONDS) s"; \
	    $$f -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 $$corpus fuzz/corpus/$$name || exit 1; \
	done

# The desktop program; without a display (a server, a container) it runs under Xvfb.
RUN_ARGS ?=
run: build
	@if [ ! -x $(BUILD)/bin/tellwave ]; then $(BUILD)/bin/tellwave-cli --help; \
	elif [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then $(BUILD)/bin/tellwave $(RUN_ARGS); \
	else echo "make run: no display, starting the window under Xvfb"; \
	    xvfb-run -a -s "-screen 0 1920x1080x24" $(BUILD)/bin/tellwave $(RUN_ARGS); fi

# The account service on 127.0.0.1:8787 with SQLite in the user's data folder; SERVER_ARGS adds
# options (tellwave-server --help lists them).
SERVER_ARGS ?=
server: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) --target tellwave-server
	$(BUILD)/bin/tellwave-server $(SERVER_ARGS)

# The desktop program for this user: lib/tellwave/<version>, the launcher bin/tellwave and a desktop
# entry (also the handler of tellwave:// links) under PREFIX.
PREFIX ?= $(HOME)/.local
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# What tellwave-server --updates serves: $(RELEASE_DIR)/<version>/ with the archive, its minisign
# signature (MINISIGN_KEY) and release.json. The build must carry the matching public key
# (CMAKE_ARGS=-DTELLWAVE_UPDATE_KEY=$$(base64 -w0 KEY.pub)).
RELEASE_DIR ?= $(BUILD)/releases
MINISIGN_KEY ?= $(HOME)/.minisign/minisign.key
release: build
	scripts/make-release.sh $(BUILD) $(RELEASE_DIR) $(MINISIGN_KEY)

# Pictures of the desk, the prompter and the error screen in $(BUILD)/snapshots (also made by `make test`).
snapshots: build
	cd $(BUILD) && ctest --output-on-failure -R host_snapshot

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

tidy: build
	@git ls-files 'core/*.cpp' 'engine/*.cpp' 'cli/*.cpp' | xargs clang-tidy -p $(BUILD) --quiet

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
