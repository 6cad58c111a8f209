#!/usr/bin/env bash
# Sets up a fresh machine, builds the program and starts it on the bundled sample data.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target scrivan sample_data
exec build/src/app/scrivan "$@"
