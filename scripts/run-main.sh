#!/usr/bin/env bash
# The main job: install what is missing, build everything, and show the module working
# under Wine: an installer is packed with the kiv tool and run silently.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh
bash scripts/build-all.sh
bash scripts/demo.sh
