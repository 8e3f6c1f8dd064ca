#!/usr/bin/env bash
# make_projects.sh FOLDER: small projects whose check outputs CI tools must
# accept. plain: a broken link, a misspelt one (with its likely fix), a
# duplicate and a table of contents; hostile: control characters, line
# breaks and escape sequences in link targets, likely fixes and titles, and
# a file name that is no UTF-8.
set -euo pipefail
root=$1
rm -rf "$root"
topic() { # topic FILE TITLE TARGET...
    local file=$1 title=$2
    shift 2
    mkdir -p "$(dirname "$file")"
    {
        printf '<?xml version="1.0" encoding="UTF-8"?>\r\n<topic><title translate="true">%s</title><para>' "$title"
        for target in "$@"; do printf '<link type="topiclink" href="%s">x</link>' "$target"; done
        printf '</para></topic>\r\n'
    } >"$file"
}

mkdir -p "$root/plain/Maps"
topic "$root/plain/Topics/start.xml" "Start" intro gone "other.chm::/x.htm" "" strat
topic "$root/plain/Topics/intro.xml" "Intro" start
topic "$root/plain/Topics/Dummy/Intro.xml" "Copy" start
topic "$root/plain/Topics/Snippets/lonely.xml" ""
printf '<?xml version="1.0"?>\n<map><topicref href="start"/><topicref href="missing"/></map>\n' \
    >"$root/plain/Maps/table_of_contents.xml"

p="$root/hostile"
topic "$p/Topics/a.xml" $'Bell\a and \x1b[2J' $'\x1b[31mred\x1b[0m' $'line\nbreak' $'tab\tand\x7f' \
    $'\xc2\x9b2J' $'\x01\x02\x03' "a&amp;b<c>" "]]>" "\"'" $'NEW\nLINE'
topic "$p/Topics/"$'bad\xff\xfename.xml' "Latin-1 name" $'\xe2\x80\xa8sep'
topic "$p/Topics/"$'new\nline.xml' "" a
topic "$p/Topics/Invisible/"$'esc\x1b.xml' "x" a
