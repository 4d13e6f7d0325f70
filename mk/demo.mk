# `make demo` and `make run`, included from the Makefile (uses its BUILD, JOBS and `build`).
#
# demo: builds, renders the 24 synthetic 640x480 demo scenes once into $(BUILD)/test-scenes/demo
#       (the same set the tests and benchmarks read), runs the batch on them into
#       $(BUILD)/demo-output and says where the report, the CSV and the curve are.
# run:  starts the desktop program in the same scene folder.

DEMO_BUILD := $(abspath $(BUILD))
DEMO_SCENES := $(DEMO_BUILD)/test-scenes/demo
DEMO_OUTPUT := $(DEMO_BUILD)/demo-output
DEMO_COUNT := 24

.PHONY: demo run demo-scenes

# render_test_scenes renders a set into a scratch folder and renames it into place, so an
# interrupted run never leaves a half set behind that later runs would take for complete.
demo-scenes: build
	@if [ ! -d "$(DEMO_SCENES)" ]; then \
	  "$(DEMO_BUILD)/testing/render_test_scenes" demo >/dev/null && \
	  echo "Rendered $(DEMO_COUNT) scenes into $(BUILD)/test-scenes/demo"; \
	fi

demo: demo-scenes
	@mean=$$("$(DEMO_BUILD)/cli/trellon-cli" batch --output "$(DEMO_OUTPUT)" \
	    --csv "$(DEMO_OUTPUT)/demo.csv" "$(DEMO_SCENES)" 2>"$(DEMO_BUILD)/demo-batch.log"); \
	  status=$$?; \
	  if [ $$status -ne 0 ]; then cat "$(DEMO_BUILD)/demo-batch.log"; exit $$status; fi; \
	  echo ""; \
	  echo "Mean distance to the ground truth: $$mean pixels ($(DEMO_COUNT) scenes)"; \
	  echo "  report: $(BUILD)/demo-output/VP_Distance.txt"; \
	  echo "  CSV:    $(BUILD)/demo-output/demo.csv"; \
	  echo "  curve:  $(BUILD)/demo-output/VP_Accuracy.png"

# The dialog's inspection bitmaps go beside the batch output, not among the pictures.
run: demo-scenes
	cd "$(DEMO_SCENES)" && TRELLON_OUTPUT_DIR="$(DEMO_BUILD)/run-output" "$(DEMO_BUILD)/app/trellon"
