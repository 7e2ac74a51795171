#!/usr/bin/env python3
"""check-winget-manifest.py SOURCE SETUP VERSION WORK-DIR

The winget manifest that packaging/winget-manifest.sh fills for SETUP holds
every field winget's singleton schema 1.6.0 requires, each in the form the
schema gives, and says what the setup is: a nullsoft setup of this version
and SHA-256, the entry it writes, and each exit code with its response.

The required fields and forms are those of winget's published schema,
https://aka.ms/winget-manifest.singleton.1.6.0.schema.json (the manifest's
root "required" list and the Installer object's), and the docs of
https://github.com/microsoft/winget-pkgs/tree/master/doc/manifest/schema/1.6.0.
"""
import hashlib
import os
import re
import subprocess
import sys

import yaml

ROOT_REQUIRED = ["PackageIdentifier", "PackageVersion", "PackageLocale", "Publisher", "PackageName",
                 "License", "ShortDescription", "Installers", "ManifestType", "ManifestVersion"]
INSTALLER_REQUIRED = ["Architecture", "InstallerUrl", "InstallerSha256"]
IDENTIFIER = r'^[^\.\s\\/:\*\?"<>\|\x01-\x1f]{1,32}(\.[^\.\s\\/:\*\?"<>\|\x01-\x1f]{1,32}){1,7}$'
VERSION = r'^[^\\/:\*\?"<>\|\x01-\x1f]+$'
LOCALE = r'^([a-zA-Z]{2,3}|[iI]-[a-zA-Z]+|[xX]-[a-zA-Z]{1,8})(-[a-zA-Z]{1,8})*$'
URL = r'^([Hh][Tt][Tt][Pp][Ss]?)://.+$'
SHA256 = r'^[A-Fa-f0-9]{64}$'
LENGTHS = {"Publisher": (2, 256), "PackageName": (2, 256), "License": (3, 512), "ShortDescription": (3, 256)}
RESPONSES = {"packageInUse", "packageInUseByApplication", "installInProgress", "fileInUse", "missingDependency",
             "diskFull", "insufficientMemory", "invalidParameter", "noNetwork", "contactSupport",
             "rebootRequiredToFinish", "rebootRequiredForInstall", "rebootInitiated", "cancelledByUser",
             "alreadyInstalled", "downgrade", "blockedByPolicy", "systemNotSupported", "custom"}
# The setup's exit codes (docs/packaging.md) and what winget is to make of each.
CODES = {1: "cancelledByUser", 2: "contactSupport", 3: "invalidParameter", 4: "invalidParameter",
         5: "downgrade", 6: "packageInUse", 7: "contactSupport", 1618: "installInProgress"}


def problems(manifest, setup, version, publisher, product):
    found = [f"no {name}" for name in ROOT_REQUIRED if manifest.get(name) in (None, "")]
    for name, pattern in (("PackageIdentifier", IDENTIFIER), ("PackageVersion", VERSION),
                          ("PackageLocale", LOCALE)):
        if not re.match(pattern, str(manifest.get(name, ""))):
            found.append(f"{name} {manifest.get(name)!r} is not of the schema's form")
    for name, (shortest, longest) in LENGTHS.items():
        if not shortest <= len(str(manifest.get(name, ""))) <= longest:
            found.append(f"{name} is not {shortest} to {longest} characters")
    if manifest.get("ManifestType") != "singleton" or manifest.get("ManifestVersion") != "1.6.0":
        found.append("not a singleton manifest of schema 1.6.0")
    installers = manifest.get("Installers") or []
    if len(installers) != 1:
        return found + [f"{len(installers)} installers, where a singleton has one"]
    installer = installers[0]
    found += [f"the installer has no {name}" for name in INSTALLER_REQUIRED if not installer.get(name)]
    if (installer.get("InstallerType") or manifest.get("InstallerType")) != "nullsoft":
        found.append("the installer is not of type nullsoft")
    if not re.match(URL, str(installer.get("InstallerUrl", ""))):
        found.append("InstallerUrl is not an http(s) address")
    with open(setup, "rb") as data:
        digest = hashlib.sha256(data.read()).hexdigest()
    if not re.match(SHA256, str(installer.get("InstallerSha256", ""))) \
            or installer.get("InstallerSha256", "").lower() != digest:
        found.append("InstallerSha256 is not the setup's")
    codes = {}
    for expected in installer.get("ExpectedReturnCodes") or []:
        code, response = expected.get("InstallerReturnCode"), expected.get("ReturnResponse")
        if not isinstance(code, int) or code == 0 or not -2147483648 <= code <= 4294967295:
            found.append(f"InstallerReturnCode {code!r} is not a non-zero code")
        if response not in RESPONSES:
            found.append(f"ReturnResponse {response!r} is none of the schema's")
        codes[code] = response
    if codes != CODES:
        found.append(f"the exit codes are {codes}, not {CODES}")
    entries = installer.get("AppsAndFeaturesEntries") or []
    entry = {"DisplayName": product, "Publisher": publisher, "DisplayVersion": version, "ProductCode": product}
    if entries != [entry]:
        found.append(f"AppsAndFeaturesEntries are {entries}, not [{entry}]")
    if manifest.get("PackageVersion") != version or manifest.get("Publisher") != publisher:
        found.append("PackageVersion or Publisher is not the setup's")
    if manifest.get("PackageName") != product:
        found.append(f"PackageName is {manifest.get('PackageName')!r}, not the product's name")
    return found


def main():
    source, setup, version, work = sys.argv[1:5]
    os.makedirs(work, exist_ok=True)
    fill = os.path.join(source, "packaging", "winget-manifest.sh")
    product = subprocess.run(["cmake", "-P", os.path.join(source, "cmake", "product-name.cmake")],
                             capture_output=True, text=True, check=True).stdout.strip()
    # The default settings, and settings that YAML must keep whole.
    cases = [({}, product),
             ({"QUORVANE_PUBLISHER": "O'Brien & Sons: \"Tools\" #1"}, "O'Brien & Sons: \"Tools\" #1")]
    failed = False
    for index, (settings, publisher) in enumerate(cases):
        out = os.path.join(work, f"manifest-{index}.yaml")
        subprocess.run([fill, setup, version, out], check=True, env={**os.environ, **settings})
        with open(out, encoding="utf-8") as text:
            manifest = yaml.safe_load(text)
        for problem in problems(manifest, setup, version, publisher, product):
            print(f"check-winget-manifest: {settings or 'defaults'}: {problem}", file=sys.stderr)
            failed = True
    if failed:
        sys.exit(1)
    print(f"winget manifest: every required field of schema 1.6.0, {len(CODES)} exit codes, {len(cases)} settings")


if __name__ == "__main__":
    main()
