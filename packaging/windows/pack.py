#!/usr/bin/env python3
"""Packs the Windows build of Der Kelmo: the zip and the installer.

Run by the build target kelmo_windows_packages (tools/windows.sh builds it), which passes the
programs, the version and the tools. Both packages hold the same folder, staged here first:
kelmo.exe, kelmo-replay.exe, skins/, font/ and the texts with Windows line ends. Two runs on one
commit give the same bytes: names in a fixed order, every time SOURCE_DATE_EPOCH (the last
commit's, unless set), the programs stripped with that time in their headers.
"""

import argparse
import os
import shutil
import subprocess
import sys
import time
import zipfile
from pathlib import Path

# The zip is a download: it stays small.
ZIP_LIMIT = 2_000_000


def source_date_epoch(source):
    if "SOURCE_DATE_EPOCH" not in os.environ:
        os.environ["SOURCE_DATE_EPOCH"] = subprocess.run(
            [source / "tools" / "source-date-epoch.sh"], check=True, capture_output=True, text=True
        ).stdout.strip()
    return int(os.environ["SOURCE_DATE_EPOCH"])


def crlf(text):
    return text.replace("\r\n", "\n").replace("\n", "\r\n").encode("utf-8")


def stage(args, folder):
    """Fills folder with what is shipped; returns its files, relative, in a fixed order."""
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    for program in (args.kelmo, args.replay):
        # strip stamps the PE header with SOURCE_DATE_EPOCH.
        subprocess.run([args.strip, "-o", folder / program.name, program], check=True)
    for data in ("skins", "font"):
        shutil.copytree(args.source / data, folder / data)
    texts = args.source / "packaging" / "windows"
    (folder / "LICENSE.txt").write_bytes(crlf((args.source / "LICENSE").read_text("utf-8")))
    for name in ("LIESMICH.txt", "README.txt"):
        text = (texts / name).read_text("utf-8").replace("@VERSION@", args.version)
        (folder / name).write_bytes(crlf(text))
    files = sorted(p.relative_to(folder) for p in folder.rglob("*") if p.is_file())
    for path in [folder, *folder.rglob("*")]:
        os.utime(path, (args.epoch, args.epoch), follow_symlinks=False)
    return files


def write_zip(zip_path, top, folder, files, epoch):
    # DOS times are local and start in 1980; UTC, so that the zone of the machine plays no part.
    stamp = max(time.gmtime(epoch)[:6], (1980, 1, 1, 0, 0, 0))
    # Every folder has an entry of its own; a folder's name ends in "/".
    entries = {f"{top}/{f.as_posix()}": folder / f for f in files}
    for f in files:
        for parent in f.parents:
            entries[f"{top}/{parent.as_posix()}/".replace("/./", "/")] = None
    with zipfile.ZipFile(zip_path, "w") as archive:
        for name in sorted(entries):
            # Names not in ASCII (the "ä" pictures) are stored in UTF-8, flagged as such.
            info = zipfile.ZipInfo(name, stamp)
            if entries[name] is None:
                info.external_attr = 0o40755 << 16 | 0x10
                archive.writestr(info, b"")
            else:
                info.external_attr = 0o100644 << 16
                info.compress_type = zipfile.ZIP_DEFLATED
                archive.writestr(info, entries[name].read_bytes(), compresslevel=9)


def nsis_list(folder, files):
    """The installer's file list: installing when INSTALL is defined, else removing."""
    install, remove = [], []
    current = None
    for f in sorted(files, key=lambda f: (f.parent != Path("."), f.parent, f.name)):
        parent = "" if f.parent == Path(".") else "\\" + str(f.parent).replace("/", "\\")
        if parent != current:
            install.append(f'SetOutPath "$INSTDIR{parent}"')
            current = parent
        install.append(f'File "{folder / f}"')
        remove.append(f'Delete "$INSTDIR\\{str(f).replace("/", chr(92))}"')
    folders = sorted({f.parent for f in files if f.parent != Path(".")}, reverse=True)
    remove += [f'RMDir "$INSTDIR\\{str(d).replace("/", chr(92))}"' for d in folders]
    return "\n".join(["!ifdef INSTALL", *install, "!else", *remove, "!endif", ""])


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--version", required=True)
    parser.add_argument("--source", type=Path, required=True, help="the source folder")
    parser.add_argument("--out", type=Path, required=True, help="where the packages go")
    parser.add_argument("--kelmo", type=Path, required=True)
    parser.add_argument("--replay", type=Path, required=True)
    parser.add_argument("--strip", required=True)
    parser.add_argument("--makensis", required=True)
    parser.add_argument("--icon", type=Path, help="the game's .ico for the installer")
    args = parser.parse_args()
    args.out = args.out.resolve()
    args.epoch = source_date_epoch(args.source)

    name = f"kelmo-{args.version}"
    work = args.out / "windows-package"
    folder = work / name
    files = stage(args, folder)

    zip_path = args.out / f"{name}-windows-x64.zip"
    write_zip(zip_path, name, folder, files, args.epoch)
    size = zip_path.stat().st_size
    if size > ZIP_LIMIT:
        sys.exit(f"{zip_path} is {size} bytes, more than the {ZIP_LIMIT} a download may have")

    files_nsh = work / "files.nsh"
    # NSIS reads a script as UTF-8 when it starts with the byte order mark.
    files_nsh.write_text("\ufeff" + nsis_list(folder, files), "utf-8")
    installed_kb = (sum((folder / f).stat().st_size for f in files) + 1023) // 1024
    setup = args.out / f"{name}-setup.exe"
    command = [
        args.makensis, "-V2", "-WX", "-INPUTCHARSET", "UTF8",
        f"-DVERSION={args.version}",
        f"-DVERSION4={'.'.join((args.version.split('.') + ['0'] * 4)[:4])}",
        f"-DFILES={files_nsh}", f"-DSIZE_KB={installed_kb}",
        f"-DOUTFILE={setup}",
    ]
    if args.icon:
        command.append(f"-DICON={args.icon}")
    command.append(args.source / "packaging" / "windows" / "kelmo.nsi")
    subprocess.run(command, check=True, env={**os.environ, "LC_ALL": "C.UTF-8"})
    print(zip_path)
    print(setup)


if __name__ == "__main__":
    main()
