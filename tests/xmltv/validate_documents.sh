#!/usr/bin/env bash
# Checks the documents that write_sample_documents makes with the XMLTV
# format's own tools, offline: every document must pass tv_validate_file
# (and the DTD in xmllint), tv_sort must find no overlap, and documents
# broken on purpose must fail, so that a check that passes means something.
#
# Usage: validate_documents.sh GENERATOR FIXTURES_DIR OUTPUT_DIR
set -u
generator=$1 fixtures=$2 out=$3
dtd=/usr/share/xmltv/xmltv.dtd
status=0

fail() {
    echo "FAIL: $*" >&2
    status=1
}

# scripts/setup installs these; a missing tool fails the test.
for tool in tv_validate_file tv_sort xmllint; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/setup installs it)" >&2; exit 1; }
done
[ -f "$dtd" ] || { echo "FAIL: $dtd is missing (package xmltv-util)" >&2; exit 1; }

# tv_validate_file reads the DTD through XMLTV::Supplement, which fetches it
# from the web unless XMLTV_SUPPLEMENT names a local folder.
export XMLTV_SUPPLEMENT=/usr/share/xmltv
unset http_proxy https_proxy

rm -rf "$out" && mkdir -p "$out" || exit 1
"$generator" "$fixtures" "$out" || { echo "FAIL: $generator" >&2; exit 1; }

# tv_validate_file prints "Validated ok." and exits 0 only when the file is
# well-formed, valid against the DTD and passes its checks of ids, times,
# titles, encoding and entities; otherwise it prints the problems and exits 1.
validate() {
    output=$(tv_validate_file "$1" 2>&1)
    rc=$?
}

expect_valid() {
    validate "$1"
    if [ $rc -ne 0 ] || [ "$output" != "Validated ok." ]; then
        fail "tv_validate_file rejects $(basename "$1") (exit $rc):"
        echo "$output" >&2
    fi
    dtd_output=$(xmllint --noout --nonet --dtdvalid "$dtd" "$1" 2>&1) ||
        { fail "xmllint: $(basename "$1") is not valid against the DTD"; echo "$dtd_output" >&2; }
}

expect_rejected() {
    validate "$1"
    if [ $rc -eq 0 ] || [ "$output" = "Validated ok." ]; then
        fail "tv_validate_file accepts $(basename "$1"), which is broken on purpose"
    elif ! grep -q "$2" <<<"$output"; then
        fail "tv_validate_file rejects $(basename "$1") for another reason than \"$2\":"
        echo "$output" >&2
    fi
}

for document in ordinary summer-time damaged all; do
    expect_valid "$out/$document.xml"
done

# A document without programmes is valid against the DTD, and the
# validator's only complaint is that it lists no programmes.
xmllint --noout --nonet --dtdvalid "$dtd" "$out/empty.xml" 2>/dev/null || fail "xmllint: empty.xml is not valid"
validate "$out/empty.xml"
[ "$output" = $'No programme entries found.\n1 error found.' ] ||
    { fail "tv_validate_file on empty.xml:"; echo "$output" >&2; }

# A channel without programmes is valid against the DTD too ("it is also
# okay to give just channels"); the validator counts it as its one error.
xmllint --noout --nonet --dtdvalid "$dtd" "$out/no-programmes.xml" 2>/dev/null ||
    fail "xmllint: no-programmes.xml is not valid"
validate "$out/no-programmes.xml"
[ "$output" = $'No programme entries found for dr1.dk\n1 error found.' ] ||
    { fail "tv_validate_file on no-programmes.xml:"; echo "$output" >&2; }

expect_rejected "$out/broken-truncated.xml" "not well-formed"
expect_rejected "$out/broken-order.xml" "not valid according to the xmltv dtd"
expect_rejected "$out/broken-entity.xml" "nbsp"

# tv_sort warns on standard error about programmes that overlap or stop
# before they start, and still exits 0: the check is an empty standard error.
sort_warnings() {
    warnings=$(tv_sort --output "$out/sorted.xml" "$1" 2>&1 >/dev/null)
    sort_rc=$?
}
sort_warnings "$out/all.xml"
if [ $sort_rc -ne 0 ] || [ -n "$warnings" ]; then
    fail "tv_sort on all.xml (exit $sort_rc):"
    echo "$warnings" >&2
fi
[ -s "$out/sorted.xml" ] || fail "tv_sort wrote nothing for all.xml"
sort_warnings "$out/overlapping.xml"
grep -q "overlapping programmes" <<<"$warnings" || fail "tv_sort does not report the overlap in overlapping.xml"

[ $status -eq 0 ] && echo "All documents checked."
exit $status
