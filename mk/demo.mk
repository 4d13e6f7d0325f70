# `make demo` and `make run`, included from the Makefile (uses its BUILD, JOBS and `build`).
#
# demo: builds, renders 24 synthetic 640x480 scenes once into $(BUILD)/demo-scenes, runs the batch
#       on them into $(BUILD)/demo-output and says where the report, the CSV and the curve are.
# run:  starts the desktop program in the same scene folder.

DEMO_BUILD := $(abspath $(BUILD))
DEMO_SCENES := $(DEMO_BUILD)/demo-scenes
DEMO_OUTPUT := $(DEMO_BUILD)/demo-output
DEMO_COUNT := 24
DEMO_SEED := 1

.PHONY: demo run demo-scenes

# Rendered into a scratch folder and renamed into place, so an interrupted run never leaves a half
# set behind that later runs would take for complete.
demo-scenes: build
	@if [ ! -d "$(DEMO_SCENES)" ]; then \
	  rm -rf "$(DEMO_SCENES).partial" && \
	  "$(DEMO_BUILD)/tools/trellon-scenes" --count $(DEMO_COUNT) --width 640 --height 480 \
	    --seed $(DEMO_SEED) --prefix scene "$(DEMO_SCENES).partial" >/dev/null && \
	  mv "$(DEMO_SCENES).partial" "$(DEMO_SCENES)" && \
	  echo "Rendered $(DEMO_COUNT) scenes into $(DEMO_SCENES)"; \
	fi

demo: demo-scenes
	@mean=$$("$(DEMO_BUILD)/cli/trellon-cli" batch --output "$(DEMO_OUTPUT)" \
	    --csv "$(DEMO_OUTPUT)/demo.csv" "$(DEMO_SCENES)" 2>"$(DEMO_BUILD)/demo-batch.log"); \
	  status=$$?; \
	  if [ $$status -ne 0 ]; then cat "$(DEMO_BUILD)/demo-batch.log"; exit $$status; fi; \
	  echo ""; \
	  echo "Mean distance to the ground truth: $$mean pixels ($(DEMO_COUNT) scenes)"; \
	  echo "  report: $(DEMO_OUTPUT)/VP_Distance.txt"; \
	  echo "  CSV:    $(DEMO_OUTPUT)/demo.csv"; \
	  echo "  curve:  $(DEMO_OUTPUT)/VP_Accuracy.png"

# The dialog's inspection bitmaps go beside the batch output, not among the pictures.
run: demo-scenes
	cd "$(DEMO_SCENES)" && TRELLON_OUTPUT_DIR="$(DEMO_BUILD)/run-output" "$(DEMO_BUILD)/app/trellon"
