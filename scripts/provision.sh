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

toto="$app/Vozudedev_Ider.ozer"
if [ -e "$toto" ]; then
  echo "Toto database:   $toto (present, left untouched)"
else
  "$tool" create "$app" >/dev/null
  echo "Toto database:   $toto (made)"
fi

league_dir=$("$tool" league-dir "$app")
league="${league_dir}DB_Fixtura.tdbd"
if [ -e "$league" ]; then
  echo "League database: $league (present, left untouched)"
else
  "$tool" league "$league_dir" >/dev/null
  echo "League database: $league (made)"
fi
