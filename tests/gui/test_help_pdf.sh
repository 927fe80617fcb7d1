#!/usr/bin/env bash
# The generated help PDF: A4 pages, every heading of its source in the text, and the pictures of
# the window that the source shows, each a real picture (not an empty box).
#   test_help_pdf.sh HILFE.pdf QUELLE.md
set -uo pipefail
pdf="$1" source="$2"
fail=0
for tool in pdfinfo pdftotext pdfimages; do
  command -v "$tool" >/dev/null || { echo "$tool fehlt (poppler-utils)"; exit 1; }
done
[ -s "$pdf" ] || { echo "keine PDF: $pdf"; exit 1; }

info="$(pdfinfo "$pdf")" || { echo "pdfinfo kann die Datei nicht lesen"; exit 1; }
pages="$(awk '/^Pages:/ { print $2 }' <<<"$info")"
size="$(awk -F': *' '/^Page size:/ { print $2 }' <<<"$info")"
echo "Seiten: $pages, Format: $size"
[ "${pages:-0}" -ge 4 ] || { echo "zu wenige Seiten: $pages"; fail=1; }
grep -q 'A4' <<<"$size" || { echo "nicht A4: $size"; fail=1; }
grep -q '^Title: *Brivano Kavunde – Hilfe' <<<"$info" || { echo "Titel fehlt"; fail=1; }

# Headings of the source, as text of the PDF (line breaks inside a heading are not expected); the
# PDF's font sets "ff" and the like as ligatures.
text="$(pdftotext -layout "$pdf" - | tr -s ' ' | sed 's/ﬀ/ff/g; s/ﬁ/fi/g; s/ﬂ/fl/g; s/ﬃ/ffi/g; s/ﬄ/ffl/g')"
while IFS= read -r heading; do
  grep -qF -- "$heading" <<<"$text" || { echo "Überschrift fehlt im PDF: $heading"; fail=1; }
done < <(sed -n 's/^#\{1,3\} \(.*\)$/\1/p' "$source")

# One picture per image reference, each at least 300 px wide (a window, not an icon).
wanted="$(grep -c '^!\[' "$source")"
images="$(pdfimages -list "$pdf" | awk 'NR > 2 && $3 == "image" && $4 >= 300' | wc -l)"
echo "Bilder: $images von $wanted"
[ "$images" -ge "$wanted" ] && [ "$wanted" -ge 1 ] || { echo "Bilder fehlen"; fail=1; }
exit $fail
