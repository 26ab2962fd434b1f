#!/usr/bin/env bash
# The simulation logic builds without Qt Widgets: no source of a logic
# library, nor any project header it includes (directly or through other
# headers), includes a Qt Widgets header, and no logic library links
# Qt6::Widgets, directly or through another library. Only the window
# libraries may.
#
# usage: check-no-widgets.sh LIST_FILE QTWIDGETS_INCLUDE_DIR
# LIST_FILE, written by CMake, has one entry a line:
#   source TARGET FILE     a source of a logic library
#   incdir TARGET DIR      a folder its quoted includes are looked up in
#   links TARGET LIB...    every library it links, directly or not
# Prints every offending include chain and link.
set -u
list="${1:?usage: check-no-widgets.sh LIST_FILE QTWIDGETS_INCLUDE_DIR}"
widgets="${2:?usage: check-no-widgets.sh LIST_FILE QTWIDGETS_INCLUDE_DIR}"
[ -r "$list" ] || { echo "cannot read $list"; exit 2; }
[ -d "$widgets" ] || { echo "no Qt Widgets headers in $widgets"; exit 2; }
qtroot=$(dirname "$widgets")

# The header names only Qt Widgets provides (<QDialog>, not <qaction.h>,
# which Qt Gui has too).
declare -A widgets_only
for h in "$widgets"/*; do widgets_only[${h##*/}]=1; done
for other in "$qtroot"/Qt*/; do
    [ "${other%/}" = "$widgets" ] && continue
    for h in "$other"*; do unset "widgets_only[${h##*/}]"; done
done
is_widgets_header() {
    case "$1" in QtWidgets|QtWidgets/*) return 0 ;; */*) return 1 ;; esac
    [ -n "${widgets_only[$1]:-}" ]
}

bad=0
checked=0
declare -A incdirs seen
while read -r kind target rest; do
    [ "$kind" = incdir ] && incdirs[$target]+="$rest"$'\n'
done <"$list"

# Follows the quoted includes from one file, depth first; `chain` is how we
# got there.
visit() {
    local target="$1" file="$2" chain="$3"
    local key="$target|$file"
    [ -n "${seen[$key]:-}" ] && return
    seen[$key]=1
    checked=$((checked + 1))
    local line kind name dir found
    while IFS= read -r line; do
        if [[ "$line" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^>]+)\> ]]; then
            name="${BASH_REMATCH[1]}"
            if is_widgets_header "$name"; then
                echo "$target: ${chain:+$chain -> }$file includes <$name>"
                bad=1
            fi
        elif [[ "$line" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
            name="${BASH_REMATCH[1]}"
            found=""
            while IFS= read -r dir; do
                [ -n "$dir" ] || continue
                if [ -f "$dir/$name" ]; then found="$dir/$name"; break; fi
            done <<<"${file%/*}"$'\n'"${incdirs[$target]:-}"
            # Not found: a generated header (version, moc), none of which includes widgets.
            [ -n "$found" ] && visit "$target" "$found" "${chain:+$chain -> }$file"
        fi
    done <"$file"
}

while read -r kind target rest; do
    case "$kind" in
        source)
            [ -f "$rest" ] || { echo "$target: missing source $rest"; bad=1; continue; }
            visit "$target" "$rest" ""
            ;;
        links)
            for lib in $rest; do
                if [ "$lib" = Qt6::Widgets ] || [ "$lib" = Qt::Widgets ]; then
                    echo "$target links $lib"
                    bad=1
                fi
            done
            ;;
    esac
done <"$list"

# An empty list checks nothing: that is a broken build description, not a pass.
if [ "$checked" -eq 0 ]; then
    echo "no logic sources listed in $list"
    exit 2
fi
exit $bad
