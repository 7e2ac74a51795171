#!/usr/bin/env bash
# build-setup.sh PROGRAMS PAYLOAD VERSION OUTFILE
# Builds the setup with makensis from the folder holding starter.exe and
# remover.exe and the folder of the product's own files (copied whole into the
# install folder, every file writable). VERSION is the programs' version, the
# product's unless QUORVANE_PRODUCT_VERSION says otherwise. The packager's
# settings, all optional:
#   QUORVANE_PRODUCT_VERSION  DisplayVersion and the setup's version: 1 to 4 dotted numbers (2.0, 1.4.2)
#   QUORVANE_PUBLISHER        the entry's Publisher (default the product's name)
#   QUORVANE_URL              the entry's URLInfoAbout and HelpLink (default: neither is written)
#   QUORVANE_CLASS_PATH       the shortcut's class path entries, ";" between them (default lib\app.jar);
#                             relative to the install folder, or $INSTDIR\... to name it whole
#   QUORVANE_JAVA             the program that runs the main class (default javaw.exe, found as
#                             Windows finds programs); a path in the payload (jre\bin\javaw.exe)
#                             is named by its full, quoted path in the install folder
#   QUORVANE_MAIN_CLASS       the main class (default com.quorvane.Main)
# A build tree that makes many setups names QUORVANE_SETUP_PLUGIN_CACHE (below).
set -euo pipefail
programs=$(cd "$1" && pwd) payload=$(cd "$2" && pwd) version=$3 outfile=$4
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "build-setup: $*" >&2; exit 1; }
# The product's name, from common/product.h.
product=$(cmake -P "$here/../cmake/product-name.cmake")

# A setup that is refused leaves none behind, not even one built before.
rm -f "$outfile"
for program in starter.exe remover.exe; do
    [ -f "$programs/$program" ] || fail "no $program in $programs"
done

product_version=${QUORVANE_PRODUCT_VERSION:-$version}
publisher=${QUORVANE_PUBLISHER-$product}
url=${QUORVANE_URL:-}
class_path=${QUORVANE_CLASS_PATH:-lib\\app.jar}
java=${QUORVANE_JAVA:-javaw.exe}
main_class=${QUORVANE_MAIN_CLASS:-com.quorvane.Main}

# The version resource takes four numbers of at most 65,535 each: 2.0 is 2.0.0.0.
[[ $product_version =~ ^[0-9]+(\.[0-9]+){0,3}$ ]] \
    || fail "QUORVANE_PRODUCT_VERSION '$product_version' is not 1 to 4 numbers with dots between them (2.0, 1.4.2)"
IFS=. read -r -a numbers <<<"$product_version"
for number in "${numbers[@]}"; do
    [ ${#number} -le 5 ] && [ "$((10#$number))" -le 65535 ] \
        || fail "QUORVANE_PRODUCT_VERSION '$product_version': each number is at most 65535"
done
while [ ${#numbers[@]} -lt 4 ]; do numbers+=(0); done
vi_version=$(IFS=.; echo "${numbers[*]}")

for setting in "publisher:$publisher" "url:$url" "class path:$class_path" "java:$java" "main class:$main_class"; do
    [[ ${setting#*:} != *'"'* ]] || fail "the ${setting%%:*} holds a double quote: '${setting#*:}'"
done

# Entries: none empty, none with "~" (the starter splits its argument at the
# first one). ";" separates them, so no entry holds one.
IFS=';' read -r -a entries <<<"$class_path;"
[ ${#entries[@]} -gt 0 ] || fail "QUORVANE_CLASS_PATH names no entry"
for entry in "${entries[@]}"; do
    [ -n "$entry" ] || fail "QUORVANE_CLASS_PATH '$class_path' has an empty entry (;; or a ; at an end)"
    [[ $entry != *'~'* ]] || fail "the class path entry '$entry' holds a ~, where the starter splits its argument"
done
entries_hold_folder=0
[[ $class_path == *'$INSTDIR'* ]] && entries_hold_folder=1

# A Java named by a path: a payload file in the install folder, or a full
# path as given; either way quoted, so that blanks in the folder stay in it.
java=${java//\//\\}
if [[ $java == [A-Za-z]:\\* || $java == \\\\* ]]; then
    java_command="\"$java\""
elif [[ $java == *\\* ]]; then
    [ -f "$payload/${java//\\//}" ] || fail "QUORVANE_JAVA '$java' is not a file of the payload $payload"
    java_command="\"\$INSTDIR\\$java\""
elif [[ $java == *' '* ]]; then
    java_command="\"$java\""
else
    java_command=$java
fi

# NSIS holds 1,023 characters a string and cuts longer ones without a word.
# The argument is measured with $INSTDIR as the default folder; the setup
# measures it again in the folder the user picks.
default_folder="C:\\Program Files (x86)\\$product"
argument="$class_path~$java_command $main_class"
measured=${argument//'$INSTDIR'/$default_folder}
if [ ${#measured} -gt 1022 ]; then
    fail "the shortcut's argument would be ${#measured} characters (in $default_folder), more than the 1,022 a setup can write: name the entries relative to the install folder (lib\\app.jar), or every jar of a folder at once (lib\\*, which Java expands)"
fi

# Every $ is NSIS's: a literal one is $$; $INSTDIR alone stays the folder.
# A double quote inside the script's quoted strings is $\".
nsis_text() {
    local text=${1//\$/\$\$}
    text=${text//'$$INSTDIR'/\$INSTDIR}
    echo "${text//\"/\$\\\"}"
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The setup's own plugin (packaging/plugin), built without the C runtime and
# without a time stamp or a base address taken from its path, so that the
# setup's bytes repeat.
plugin_build=(i686-w64-mingw32-g++ -std=c++17 -Os -ffreestanding -fno-builtin -fno-tree-loop-distribute-patterns
    -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables -fno-stack-protector
    -ffunction-sections -fdata-sections -Wall -Wextra -Werror -I"$here/../common"
    -shared -nostdlib -Wl,-e,_DllMain@12 -Wl,--no-insert-timestamp -Wl,--disable-auto-image-base -Wl,--no-seh -Wl,--gc-sections -s
    -o "$work/quorvane_setup.dll" "$here"/plugin/*.cpp "$here/../common/text.cpp"
    -lole32 -luuid -lmpr -lkernel32 -lgcc)
# QUORVANE_SETUP_PLUGIN_CACHE: a folder where a build tree that makes many
# setups (the tests') keeps the plugin, named by everything it is built from:
# the command, the compiler, and every file of plugin/ and common/.
plugin_cache=${QUORVANE_SETUP_PLUGIN_CACHE:-}
if [ -n "$plugin_cache" ]; then
    plugin_key=$({
        printf '%s\n' "${plugin_build[@]//"$work"/WORK}"
        "${plugin_build[0]}" --version
        find "$here/plugin" "$here/../common" -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum | sed "s|  $here/|  |"
    } | sha256sum | cut -c1-32)
    plugin_kept=$plugin_cache/quorvane_setup-$plugin_key.dll
fi
if [ -n "$plugin_cache" ] && [ -f "$plugin_kept" ]; then
    cp "$plugin_kept" "$work/quorvane_setup.dll"
else
    "${plugin_build[@]}"
    if [ -n "$plugin_cache" ]; then
        mkdir -p "$plugin_cache"
        cp "$work/quorvane_setup.dll" "$plugin_kept.$$"
        mv "$plugin_kept.$$" "$plugin_kept"
    fi
fi

# The files the setup installs, in the record it leaves for the next setup,
# which replaces and removes those and no others: the two programs, the
# record itself and the payload's files, one a line below its header.
record_name=installed-files.txt backup_name='~setup-backup'
header_rest=$(sed -n 's/^#define SETUP_RECORD_HEADER PRODUCT_NAME "\(.*\)"$/\1/p' "$here/plugin/setup_record.h")
[ -n "$header_rest" ] || fail "plugin/setup_record.h defines no SETUP_RECORD_HEADER after the product's name"
header=$product$header_rest
payload_files=()
while IFS= read -r -d '' file; do
    [[ $file != *$'\n'* && $file != *$'\r'* ]] || fail "the payload file '$file' has a line break in its name"
    case $file in
        starter.exe | remover.exe | "$record_name" | "$backup_name" | "$backup_name"/*)
            fail "the payload holds $file, a name the setup keeps for its own" ;;
    esac
    payload_files+=("$file")
done < <(cd "$payload" && find . -type f -printf '%P\0' | LC_ALL=C sort -z)
{
    echo "$header"
    printf '%s\n' starter.exe remover.exe "$record_name"
    for file in "${payload_files[@]}"; do echo "${file//\//\\}"; done
} >"$work/$record_name"

# makensis keeps no Windows attributes when it runs on Linux (File /a is off
# there), and the setup marks none: a read-only file could never be
# uninstalled, since the remover changes no attribute. An installed version
# whose setup still marked payload files read-only has them made writable
# before its uninstall.
readonly_files=()
while IFS= read -r -d '' file; do
    readonly_files+=("${file#./}")
done < <(cd "$payload" && find . -type f ! -perm -u=w -print0 | LC_ALL=C sort -z)
{
    echo "!macro ClearPayloadReadOnly folder"
    for file in "${readonly_files[@]}"; do
        [[ $file != *'"'* ]] || fail "the payload file '$file' has a double quote in its name"
        echo "    SetFileAttributes \"\${folder}\\$(nsis_text "${file//\//\\}")\" NORMAL"
    done
    echo "!macroend"
} >"$work/attributes.nsh"
echo "build-setup: installs ${#payload_files[@]} payload files, every one writable (${#readonly_files[@]} of them read-only in $payload)"

# The longest path the setup writes below the install folder, "\" first,
# bounds the folder: every path stays below 260 characters.
longest_file=$(cd "$payload" && find . -type f -printf '%P\n' | awk '{ if (length($0) + 1 > n) n = length($0) + 1 } END { print (n > 12 ? n : 12) }')

defines=(-DPRODUCT="$(nsis_text "$product")"
    -DPROGRAMS="$programs" -DPAYLOAD="$payload" -DOUTFILE="$(realpath -m "$outfile")" -DPLUGINS="$work"
    -DVERSION="$product_version" -DVI_VERSION="$vi_version"
    -DPUBLISHER="$(nsis_text "$publisher")" -DURL="$(nsis_text "$url")"
    -DCLASS_PATH="$(nsis_text "$class_path")" -DJAVA_COMMAND="$(nsis_text "$java_command")"
    -DMAIN_CLASS="$(nsis_text "$main_class")" -DENTRIES_HOLD_FOLDER="$entries_hold_folder"
    -DLONGEST_FILE="$longest_file" -DRECORD="$record_name" -DBACKUP="$backup_name")
mkdir -p "$(dirname "$outfile")"
# -V2: warnings and errors only; -WX: a warning is an error.
makensis -V${QUORVANE_NSIS_VERBOSITY:-2} -WX -NOCD "${defines[@]}" "$here/quorvane.nsi"
