#!/usr/bin/env bash
# One version everywhere: the programs' --version, the manual pages, the
# metainfo's release and the change log's top entry all name the build's
# version, and the manual page, the metainfo and the change log the same
# release date.
# Usage: versions_test.sh VERSION SOURCE_DIR BUILD_DIR PROGRAM...
set -euo pipefail
version=$1 source=$2 build=$3
shift 3
fail() { echo "$*"; exit 1; }

for program in "$@"; do
  said=$("$program" --version)
  [ "$said" = "$(basename "$program") $version" ] || fail "$program --version says '$said', not $version"
done

# .TH NAME 6 DATE "Wumple VERSION" "Games", in every manual page.
man_date=
for page in "$build"/wumple*.6; do
  read -r date page_version < <(sed -n 's/^\.TH [A-Z-]* 6 \([^ ]*\) "Wumple \([^"]*\)".*/\1 \2/p' "$page")
  [ "${page_version:-}" = "$version" ] || fail "$(basename "$page") says version '${page_version:-}'"
  [ -z "$man_date" ] || [ "$date" = "$man_date" ] || fail "the manual pages have different dates"
  man_date=$date
done
[ -n "$man_date" ] || fail "no manual pages in $build"

release=$(grep -m1 '<release ' "$build/wumple.metainfo.xml")
meta_version=$(sed -n 's/.*version="\([^"]*\)".*/\1/p' <<<"$release")
meta_date=$(sed -n 's/.*date="\([^"]*\)".*/\1/p' <<<"$release")
[ "$meta_version" = "$version" ] || fail "the metainfo's first release is '$meta_version'"

# The first versioned heading: ## [VERSION] - DATE
read -r log_version log_date < <(sed -n 's/^## \[\([0-9][^]]*\)\] - \([0-9-]*\)$/\1 \2/p' "$source/CHANGELOG.md" | head -n1)
[ "${log_version:-}" = "$version" ] || fail "the change log's top entry is '${log_version:-}'"

[ "$man_date" = "$meta_date" ] && [ "$meta_date" = "$log_date" ] ||
  fail "release dates differ: manual $man_date, metainfo $meta_date, change log $log_date"
[[ $log_date =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}$ ]] || fail "the release date '$log_date' is not YYYY-MM-DD"
echo "version $version of $log_date everywhere"
