#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the panel and starts it on the virtual port, from the folder that holds its driver file
# and help page.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORADEL_WERROR=ON >/dev/null
cmake --build build --target moradel
cd build/bin
exec ./moradel
