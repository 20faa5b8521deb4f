# Decks for the LibreOffice tests and benchmarks, made on the spot: a flat ODP XML written here,
# turned into .pptx/.ppt/.odp by LibreOffice itself with a private profile. Source it.

# write_fodp <file> <slides> [label]: a 16:9 deck whose slide N says "<label> slide N".
write_fodp() {
  local file=$1 slides=$2 label=${3:-Deck} i
  {
    cat <<'HEAD'
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.presentation">
 <office:automatic-styles><style:page-layout style:name="PM1"><style:page-layout-properties fo:page-width="28cm" fo:page-height="15.75cm" style:print-orientation="landscape"/></style:page-layout></office:automatic-styles>
 <office:master-styles><style:master-page style:name="Default" style:page-layout-name="PM1"/></office:master-styles>
 <office:body><office:presentation>
HEAD
    for ((i = 1; i <= slides; i++)); do
      printf '  <draw:page draw:name="p%d" draw:master-page-name="Default"><draw:frame svg:x="2cm" svg:y="2cm" svg:width="24cm" svg:height="3cm"><draw:text-box><text:p>%s slide %d</text:p></draw:text-box></draw:frame></draw:page>\n' "$i" "$label" "$i"
    done
    printf ' </office:presentation></office:body>\n</office:document>\n'
  } >"$file"
}

# write_fodg <file>: a flat drawing (Draw), which LibreOffice opens but which is no presentation.
write_fodg() {
  cat >"$1" <<'EOF2'
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.graphics">
 <office:body><office:drawing><draw:page draw:name="page1"><draw:frame svg:x="2cm" svg:y="2cm" svg:width="10cm" svg:height="2cm"><draw:text-box><text:p>Just a drawing.</text:p></draw:text-box></draw:frame></draw:page></office:drawing></office:body>
</office:document>
EOF2
}

# soffice_convert <format> <outdir> <files...>: LibreOffice's own conversion, with a throwaway profile.
soffice_convert() {
  local format=$1 outdir=$2; shift 2
  local profile
  profile=$(mktemp -d "${TMPDIR:-/tmp}/slidarex-decks.XXXXXX")
  soffice "-env:UserInstallation=file://$profile" --headless --norestore --convert-to "$format" \
    --outdir "$outdir" "$@" >/dev/null 2>&1
  local rc=$?
  rm -rf "$profile"
  return $rc
}

# pdf_pages <file>: the page count, or nothing.
pdf_pages() { pdfinfo "$1" 2>/dev/null | awk '/^Pages:/ {print $2}'; }
