#!/usr/bin/env bash
# The program's folders depend on each other one way only:
#   app -> station -> (panel, interlocking, field, automation, operator,
#                      graph, disturbances)
#       -> common -> session -> corvel -> platform
# Rooms of the same level never include each other; the station room wires
# them together. Prints every include that breaks the rule.
set -u
root="${1:?usage: check-layers.sh SOURCE_DIR}"
cd "$root" || exit 2

allowed() {   # folder -> folders of orvanta/ it may include
    case "$1" in
        app) echo "app station panel interlocking field automation operator graph disturbances common session check" ;;
        station) echo "station panel interlocking field automation operator graph disturbances common session" ;;
        panel|interlocking|field|automation|operator|graph|disturbances) echo "$1 common session" ;;
        common) echo "common session" ;;
        session) echo "session" ;;
        check) echo "check" ;;
        *) echo "" ;;
    esac
}

rooms="app station panel interlocking field automation operator graph disturbances common session check"
bad=0
for room in $rooms; do
    [ -d "orvanta/$room" ] || continue
    ok=" $(allowed "$room") "
    while IFS=: read -r file line text; do
        target=$(sed -E 's/.*#include "([^/"]+)\/.*/\1/' <<<"$text")
        case " $rooms " in *" $target "*) ;; *) continue ;; esac
        case "$ok" in *" $target "*) ;; *) echo "$file:$line: $room may not include $target: $text"; bad=1 ;; esac
    done < <(grep -rn '^#include "[a-z]*/' "orvanta/$room" --include='*.h' --include='*.cpp')
done
# Includes belong at the top of a file, before the first declaration.
while IFS= read -r f; do
    awk -v f="$f" '
        /^#include/ { if (code) { print f ":" NR ": include after code: " $0; bad = 1 } next }
        /^(namespace|class|struct|int|void|bool|static|const|template|QString)[ (]/ { code = 1 }
        END { exit bad }' "$f" || bad=1
done < <(find orvanta platform corvel -name '*.cpp' -o -name '*.h')
# The host layer knows nothing of the simulator.
if grep -rn '#include "\(session\|common\|station\|panel\|interlocking\|field\|automation\|operator\|graph\|disturbances\|app\)/' platform; then
    bad=1
fi
exit $bad
