#!/usr/bin/env bash
# Provisions the program's databases into the program directory of a build, but only
# those that are missing; existing databases are never touched.
#   <build>/app/Vozudedev_Ider.ozer   the Toto database
#   <Wahl.Verzeichnis_FX>DB_Fixtura.tdbd   the sample league database, in the directory
#                                    the Toto database names (default <build>/app/Fixtura/)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
tool="$build/tools/totodb/totodb"
app="$(pwd)/$build/app"
if [ ! -x "$tool" ]; then
  echo "provision: $tool is not built; no databases made." >&2
  exit 1
fi
mkdir -p "$app"

# make_if_missing LABEL FILE COMMAND…: runs the command only when FILE does not exist.
make_if_missing() {
  local label=$1 file=$2
  shift 2
  if [ -e "$file" ]; then
    echo "$label $file (present, left untouched)"
  else
    "$@" >/dev/null
    echo "$label $file (made)"
  fi
}

make_if_missing "Toto database:  " "$app/Vozudedev_Ider.ozer" "$tool" create "$app"
league_dir=$("$tool" league-dir "$app")
make_if_missing "League database:" "${league_dir}DB_Fixtura.tdbd" "$tool" league "$league_dir"
