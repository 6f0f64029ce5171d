#!/usr/bin/env bash
# Regenerates the sounds, sprites, models, icons, town and city scenes into a temporary folder and checks that the committed files match.
set -euo pipefail
cd "$(dirname "$0")/.."
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export PYTHONDONTWRITEBYTECODE=1
python3 tools/synth_sounds.py --out "$tmp/sounds" >/dev/null
python3 tools/make_sprites.py --out "$tmp/sprites" >/dev/null
python3 tools/make_models.py --out "$tmp/models" >/dev/null
python3 tools/make_town.py --out "$tmp/town" >/dev/null
python3 tools/make_city.py --out "$tmp/city" >/dev/null
python3 tools/make_icons.py --out "$tmp/icons" >/dev/null
status=0
python3 tools/compare_assets.py "$tmp/sounds" assets/sounds || status=1
python3 tools/compare_assets.py "$tmp/sprites" assets/sprites || status=1
diff -r "$tmp/models/models" assets/models || status=1
diff -r "$tmp/town/templates/town" assets/templates/town || status=1
diff "$tmp/town/town.json" assets/town.json || status=1
diff -r "$tmp/city/templates/delivery" assets/templates/delivery || status=1
diff "$tmp/city/delivery.json" assets/delivery.json || status=1
python3 tools/compare_assets.py "$tmp/icons" assets/icons || status=1
if [ "$status" -ne 0 ]; then
  echo "assets differ from their generators: rerun python3 tools/synth_sounds.py, python3 tools/make_sprites.py, python3 tools/make_models.py, python3 tools/make_town.py, python3 tools/make_city.py and python3 tools/make_icons.py" >&2
fi
exit "$status"
