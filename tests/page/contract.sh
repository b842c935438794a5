#!/usr/bin/env bash
# The page's stand-in for the plug-in against the plug-in: velmora_contract writes what the
# plug-in offers the page, contract.mjs compares the stand-in with it.
# usage: contract.sh VELMORA_CONTRACT_PROGRAM WORK.json
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$1" "$2"
cd "$here"
VELMORA_CONTRACT="$2" node --test --test-reporter=spec contract.mjs
