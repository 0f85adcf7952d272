#!/usr/bin/env bash
# Makes the Word report template data/Model/Model.pat (a Word 97 document) with LibreOffice
# through the program's office bridge: a bilingual title, the header table (rows 1..5: label,
# value, label, value), thirteen results rows of eight cells, and the picture marker "pic".
# Usage: scripts/make-model-template.sh [OUT]   (default data/Model/Model.pat)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$(realpath -m "${1:-$here/data/Model/Model.pat}")"
mkdir -p "$(dirname "$out")"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
/usr/bin/python3 - "$here/src/report/office/vud-office-bridge.py" "$tmp/Model.doc" <<'PY' | tee "$tmp/replies"
import json, sys
labels = [["型号规格", "Breaker type"], ["制造单位", "Manufacturer"], ["出厂编号", "Serial number"],
          ["出厂日期", "Factory date"], ["实验地点", "Test location"], ["实验单位", "Testing company"],
          ["实验人员", "Operator"], ["实验仪器", "Test instrument"], ["试验日期", "Date of test"],
          ["备    注", "Remark"]]
# Left column labels rows 1..5, right column labels rows 1..5.
pairs = [labels[i] if half == 0 else labels[5 + i] for i in range(5) for half in range(2)]
reqs = [{"op": "start"},
        {"op": "wd_make_template", "args": ["断路器动特性试验报告\nRudedod Adavevu Vuvuvovo report", pairs]},
        {"op": "wd_save_as", "args": [sys.argv[2]]},
        {"op": "wd_quit"}]
import subprocess
p = subprocess.run(["/usr/bin/python3", sys.argv[1]], input="\n".join(json.dumps(r, ensure_ascii=False) for r in reqs) + "\n",
                   capture_output=True, text=True)
sys.stdout.write(p.stdout)
PY
if grep -q '"ok": false' "$tmp/replies"; then
  echo "make-model-template: LibreOffice failed" >&2
  exit 1
fi
cp "$tmp/Model.doc" "$out"
file "$out"
