#!/usr/bin/env python3
"""Writes the Windows Installer package of a Tavrel folder with wixl.

    make_msi.py FOLDER VERSION OUTPUT.msi

FOLDER is the program folder as the ZIP holds it (tavrel.exe, the Qt DLLs and
plugins, the notices). The package installs it for the current user, without
administrator rights, into %LOCALAPPDATA%\\Programs\\Tavrel, with a Start menu
shortcut and "Open with Tavrel" for folders and .hmxp files; HM7 keeps the
.hmxp association. A later version replaces an earlier one in place, and an
uninstall removes every file, folder and registry key the package or the
program wrote.
"""
import os
import subprocess
import sys
import tempfile
import uuid
from xml.sax.saxutils import quoteattr

# Fixed for every version: Windows finds the installed Tavrel by it to upgrade it.
UPGRADE_CODE = "5B0C27A4-6E43-4C8E-9C1B-2F1A8E3D9A71"
# Component GUIDs follow from the installed path, so that each version keeps them.
GUID_NAMESPACE = uuid.UUID("0E6C5D8E-8F39-4D0A-9C74-3B0E3C1B7A52")
# Per-user components need a registry value as their key path.
INSTALLED_KEY = r"Software\Tavrel\Installer"


def component_guid(name):
    return str(uuid.uuid5(GUID_NAMESPACE, name)).upper()


class Writer:
    def __init__(self, root):
        self.root = root
        self.lines = []
        self.components = []

    def add(self, depth, text):
        self.lines.append("  " * depth + text)

    def component(self, depth, name, body):
        """A component whose key path is a value under INSTALLED_KEY."""
        ident = "c%d" % (len(self.components) + 1)
        self.components.append(ident)
        self.add(depth, '<Component Id="%s" Guid="%s">' % (ident, component_guid(name)))
        for line in body:
            self.add(depth + 1, line)
        self.add(depth + 1, '<RegistryValue Root="HKCU" Key=%s Name="%s" Type="integer" Value="1" KeyPath="yes"/>'
                 % (quoteattr(INSTALLED_KEY), ident))
        self.add(depth, "</Component>")

    def folder(self, depth, path, relative):
        """The files of one folder in one component, then its subfolders."""
        entries = sorted(os.listdir(path))
        files = [e for e in entries if os.path.isfile(os.path.join(path, e))]
        folders = [e for e in entries if os.path.isdir(os.path.join(path, e))]
        body = []
        for number, name in enumerate(files, 1):
            source = os.path.relpath(os.path.join(path, name), self.root)
            ident = "f%d_%s" % (len(self.components) + 1, number)
            body.append('<File Id="%s" Name=%s Source=%s/>' % (ident, quoteattr(name), quoteattr(source)))
        body.append('<RemoveFolder Id="r%d" On="uninstall"/>' % (len(self.components) + 1))
        self.component(depth, "folder:" + relative, body)
        for number, name in enumerate(folders, 1):
            ident = "d%d_%d" % (len(self.components), number)
            self.add(depth, '<Directory Id="%s" Name=%s>' % (ident, quoteattr(name)))
            self.folder(depth + 1, os.path.join(path, name), relative + "/" + name)
            self.add(depth, "</Directory>")


def registry_value(key, name, value):
    named = "" if name is None else " Name=%s" % quoteattr(name)
    return '<RegistryValue Root="HKCU" Key=%s%s Type="string" Value=%s/>' % (quoteattr(key), named, quoteattr(value))


def wxs(folder, version):
    w = Writer(folder)
    program = "[INSTALLDIR]tavrel.exe"
    open_command = '"%s" "%%1"' % program
    w.add(0, '<?xml version="1.0" encoding="utf-8"?>')
    w.add(0, '<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">')
    w.add(1, '<Product Id="*" Name="Tavrel" Language="1033" Codepage="1252" Version="%s" '
             'Manufacturer="The Tavrel authors" UpgradeCode="%s">' % (version, UPGRADE_CODE))
    w.add(2, '<Package InstallerVersion="500" Compressed="yes" InstallScope="perUser" '
             'Description="Tavrel %s" Manufacturer="The Tavrel authors"/>' % version)
    w.add(2, '<MajorUpgrade DowngradeErrorMessage="A newer version of Tavrel is already installed."/>')
    w.add(2, '<Media Id="1" Cabinet="tavrel.cab" EmbedCab="yes"/>')
    w.add(2, '<Property Id="ARPNOMODIFY" Value="1"/>')
    w.add(2, '<Property Id="ARPPRODUCTICON" Value="TavrelIcon"/>')
    w.add(2, '<Icon Id="TavrelIcon" SourceFile=%s/>' % quoteattr("tavrel.exe"))
    w.add(2, '<Directory Id="TARGETDIR" Name="SourceDir">')
    w.add(3, '<Directory Id="LocalAppDataFolder">')
    w.add(4, '<Directory Id="UserPrograms" Name="Programs">')
    w.add(5, '<Directory Id="INSTALLDIR" Name="Tavrel">')
    w.folder(6, folder, "")
    # Open with: a verb on folders, and Tavrel among the programs offered for
    # .hmxp files; the default program of .hmxp stays as it is.
    w.component(6, "open-with", [registry_value(key, name, value) for key, name, value in [
        (r"Software\Classes\Directory\shell\Tavrel", None, "Open with Tavrel"),
        (r"Software\Classes\Directory\shell\Tavrel", "Icon", program),
        (r"Software\Classes\Directory\shell\Tavrel\command", None, open_command),
        (r"Software\Classes\Tavrel.hmxp", None, "HM7 project"),
        (r"Software\Classes\Tavrel.hmxp\shell\open\command", None, open_command),
        (r"Software\Classes\.hmxp\OpenWithProgids", "Tavrel.hmxp", ""),
        (r"Software\Classes\Applications\tavrel.exe", "FriendlyAppName", "Tavrel"),
        (r"Software\Classes\Applications\tavrel.exe\SupportedTypes", ".hmxp", ""),
        (r"Software\Classes\Applications\tavrel.exe\shell\open\command", None, open_command),
    ]] + [
        # Each key is removed whole at uninstall, with whatever was written
        # into it since: the window's remembered folders and places too.
        registry_value(key, "*", "") for key in [
            r"Software\Classes\Directory\shell\Tavrel", r"Software\Classes\Tavrel.hmxp",
            r"Software\Classes\Applications\tavrel.exe", r"Software\Tavrel"]
    ])
    w.add(5, "</Directory>")
    w.add(4, "</Directory>")
    w.add(3, "</Directory>")
    w.add(3, '<Directory Id="ProgramMenuFolder">')
    w.component(4, "start-menu", [
        '<Shortcut Id="StartMenuShortcut" Name="Tavrel" Description="Shows how the topics of an HM7 help '
        'project link to each other" Target=%s WorkingDirectory="INSTALLDIR"/>' % quoteattr(program),
    ])
    w.add(3, "</Directory>")
    w.add(2, "</Directory>")
    w.add(2, '<Feature Id="Tavrel" Title="Tavrel" Level="1">')
    for ident in w.components:
        w.add(3, '<ComponentRef Id="%s"/>' % ident)
    w.add(2, "</Feature>")
    w.add(1, "</Product>")
    w.add(0, "</Wix>")
    return "\n".join(w.lines) + "\n"


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: make_msi.py FOLDER VERSION OUTPUT.msi")
    folder, version, output = os.path.abspath(sys.argv[1]), sys.argv[2], os.path.abspath(sys.argv[3])
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, "tavrel.wxs")
        with open(source, "w", encoding="utf-8") as file:
            file.write(wxs(folder, version))
        # wixl finds the files relative to the folder it runs in.
        subprocess.run(["wixl", "--arch", "x64", "-o", output, source], check=True, cwd=folder)


if __name__ == "__main__":
    main()
