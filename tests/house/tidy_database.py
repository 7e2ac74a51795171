#!/usr/bin/env python3
"""tests/house/tidy_database.py: the compile database clang-tidy reads for
tests/house/check-tidy.sh, written as OUT/0/compile_commands.json and on
(one database for each command a file has); prints a line "DATABASE FILE"
for each command.

    tidy_database.py SOURCE_DIR WINDOWS_TREE NATIVE_TREE OUT

Every product source as the programs build it (the windows tree's targets of
the two programs, their trace build and their libraries), made a clang
command for MinGW's i686 target: MinGW's own headers instead of the host's,
GCC's code-generation options left out (clang knows some of them not, and
they change nothing clang-tidy sees). The setup plugin's two Windows sources,
which packaging/build-setup.sh builds outside CMake, with that script's
language options. The native tests as the native tree builds them.
"""
import json
import os
import re
import shlex
import subprocess
import sys

# The targets whose commands are the programs' own (cmake/WindowsPrograms.cmake,
# remover/ and starter/): a product file built for a test or a benchmark is
# built with recorders in front of its calls, which is not what ships.
PROGRAM_TARGETS = {"remover", "remover_trace", "starter", "program_text_ops", "program_start"}
PRODUCT_FOLDERS = ("remover/", "starter/", "common/", "packaging/plugin/")
# packaging/build-setup.sh builds these into the plugin with -I common.
PLUGIN_ONLY = ("packaging/plugin/quorvane_setup.cpp", "packaging/plugin/setup_files.cpp")
PLUGIN_OPTIONS = ["-std=c++17", "-ffreestanding", "-fno-builtin", "-fno-exceptions", "-fno-rtti"]
# What the clang commands keep of GCC's: the language and what the code may
# rely on. Everything else (-O, -m, other -f, -W) is code generation or
# GCC's warnings, which the build itself enforces with -Werror.
KEPT_OPTIONS = {"-ffreestanding", "-fno-builtin", "-fno-exceptions", "-fno-rtti"}
MINGW_CXX = "i686-w64-mingw32-g++-posix"


def fail(message):
    sys.stderr.write("tidy_database: %s\n" % message)
    sys.exit(1)


def mingw_include_folders():
    """The folders MinGW's compiler searches for <...>, less GCC's own
    (its intrinsics and stddef.h: clang brings its own)."""
    run = subprocess.run([MINGW_CXX, "-E", "-v", "-x", "c++", "-"], input="", capture_output=True, text=True)
    lines = run.stderr.splitlines()
    try:
        start = lines.index("#include <...> search starts here:") + 1
        end = lines.index("End of search list.")
    except ValueError:
        fail("%s -E -v listed no include folders" % MINGW_CXX)
    folders = [os.path.normpath(line.strip()) for line in lines[start:end]]
    folders = [f for f in folders if not re.search(r"/gcc/[^/]+/[^/]+/include(-fixed)?$", f)]
    if not any(f.endswith("/i686-w64-mingw32/include") for f in folders):
        fail("MinGW's headers are not among %s" % folders)
    return folders


def expand(arguments, directory):
    """The arguments with each @file replaced by what it holds (CMake's
    includes_CXX.rsp): clang-tidy reads the database's arguments as given."""
    expanded = []
    for argument in arguments:
        if argument.startswith("@"):
            with open(os.path.join(directory, argument[1:])) as rsp:
                expanded += shlex.split(rsp.read())
        else:
            expanded.append(argument)
    return expanded


def windows_arguments(arguments, source, includes):
    kept = []
    i = 1  # after the compiler
    while i < len(arguments):
        argument = arguments[i]
        if argument in ("-o", "-include", "-isystem") and i + 1 < len(arguments):
            if argument != "-o":
                kept += [argument, arguments[i + 1]]
            i += 2
            continue
        i += 1
        if argument == "-c" or argument == source:
            continue
        if argument.startswith(("-I", "-D", "-U", "-std=")) or argument in KEPT_OPTIONS:
            kept.append(argument)
        elif argument.startswith(("-O", "-m", "-f", "-W", "-g")):
            continue
        else:
            fail("%s: no rule for the option %s" % (source, argument))
    system = []
    for folder in includes:
        system += ["-isystem", folder]
    return ["clang++", "--target=i686-w64-mingw32", "-nostdlibinc", "-nostdinc++"] + system + kept + ["-c", source]


def target_of(arguments):
    output = arguments[arguments.index("-o") + 1]
    match = re.match(r"CMakeFiles/([^/]+)\.dir/", output)
    return match.group(1) if match else None


def load(tree):
    path = os.path.join(tree, "compile_commands.json")
    if not os.path.isfile(path):
        fail("no %s: configure the tree first (./build)" % path)
    with open(path) as database:
        return json.load(database)


def main():
    if len(sys.argv) != 5:
        fail("usage: tidy_database.py SOURCE_DIR WINDOWS_TREE NATIVE_TREE OUT")
    source_dir, windows_tree, native_tree, out = (os.path.realpath(a) for a in sys.argv[1:])
    includes = mingw_include_folders()
    entries = []
    for entry in load(windows_tree):
        arguments = expand(shlex.split(entry["command"]), entry["directory"])
        if target_of(arguments) not in PROGRAM_TARGETS:
            continue
        relative = os.path.relpath(entry["file"], source_dir)
        if not relative.startswith(PRODUCT_FOLDERS):
            fail("%s is in a program's target but in no product folder" % relative)
        entries.append({"directory": entry["directory"], "file": entry["file"],
                        "arguments": windows_arguments(arguments, entry["file"], includes)})
    for relative in PLUGIN_ONLY:
        source = os.path.join(source_dir, relative)
        if not os.path.isfile(source):
            fail("no %s" % relative)
        arguments = ["clang++", "--target=i686-w64-mingw32", "-nostdlibinc", "-nostdinc++"]
        for folder in includes:
            arguments += ["-isystem", folder]
        arguments += PLUGIN_OPTIONS + ["-I" + os.path.join(source_dir, "common"), "-c", source]
        entries.append({"directory": source_dir, "file": source, "arguments": arguments})
    # The native tests as built, less -Werror: the build holds them to GCC's
    # warnings; clang's own are not what this check is for.
    native = 0
    for entry in load(native_tree):
        if os.path.relpath(entry["file"], source_dir).startswith("tests/native/"):
            arguments = [a for a in shlex.split(entry["command"]) if a != "-Werror"]
            entries.append({"directory": entry["directory"], "file": entry["file"], "arguments": arguments})
            native += 1
    if not native:
        fail("the native tree builds no tests/native source")
    # One database for each command a file has (the remover's sources build
    # twice, for the program and its trace build): each command runs as a job
    # of its own, and the longest file's two run side by side.
    databases = []
    for entry in entries:
        place = next((d for d in databases if entry["file"] not in {e["file"] for e in d}), None)
        if place is None:
            place = []
            databases.append(place)
        place.append(entry)
    for number, database in enumerate(databases):
        folder = os.path.join(out, str(number))
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "compile_commands.json"), "w") as written:
            json.dump(database, written, indent=1)
        for entry in database:
            print("%s %s" % (folder, entry["file"]))

main()
