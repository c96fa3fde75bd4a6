#!/usr/bin/env bash
# Until the program window exists, ./run shows the engine at work on a demo container:
# it creates a single-file container in build/demo/, imports files of the repository,
# lists, checks and exports them again, and compares the export with the originals.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
tool="$build/tools/container/tdbcontainer"
if [ ! -x "$tool" ]; then
  echo "Toto: build in $build is ready (no tdbcontainer to show the engine with)."
  exit 0
fi
demo=build/demo
container="$demo/demo.tdbd"
rm -rf "$demo"
mkdir -p "$demo"
step() { echo; echo "== $*"; }

step "Creating the container $container"
"$tool" create "$container"
step "Importing README.md and docs/"
"$tool" import "$container" README.md docs
step "Listing the root directory"
"$tool" list "$container"
step "Listing docs"
"$tool" list "$container" docs
step "Checking the container"
"$tool" check "$container"
step "Exporting everything to $demo/export"
"$tool" export "$container" "$demo/export"
step "Comparing the export with the originals"
diff README.md "$demo/export/README.md"
diff -r docs "$demo/export/docs"
echo "export is identical"
step "Compressing the container"
"$tool" compress "$container"
"$tool" check "$container"
echo
echo "Toto: build in $build is ready; demo container in $container."
