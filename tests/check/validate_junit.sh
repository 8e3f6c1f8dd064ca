#!/usr/bin/env bash
# validate_junit.sh TAVREL_REPORT WORK_FOLDER: the JUnit output of every
# project of make_projects.sh passes xmllint against junit.xsd.
set -euo pipefail
here=$(dirname "$0")
report=$1 work=$2
"$here/make_projects.sh" "$work/projects"
for project in "$work/projects"/*/; do
    name=$(basename "$project")
    "$report" --check --all --fail-on never --format junit --output "$work/$name.junit.xml" "$project"
    xmllint --noout --schema "$here/junit.xsd" "$work/$name.junit.xml"
done
