#!/usr/bin/env bash
# Installs what is missing, configures and builds the x86-64 game, and starts
# it from the repository root, where it finds data/.
# Usage: tools/run.sh
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

tools/setup.sh
tools/build.sh x86_64 tethrix
exec build/x86_64/tethrix
