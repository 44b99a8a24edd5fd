#!/usr/bin/env python3
"""Checks that every include of the suite points down the layering:
   python3 scripts/check-layering.py [ROOT]

Each library folder under ROOT/src may include its own folder and the folders
its README.md names under "May include"; the table below holds those lists, in
the link order of the deliverables (a library includes only what lies below it).
A file belongs to the longest folder of the table its path starts with. Every
quoted include that names a folder of the table and is not allowed is printed
with its file and line; exit status 1 when there is one, or when a source
folder under src/ belongs to no library of the table.
"""
import os
import re
import sys

PLATFORM_BASE = ['platform/os', 'platform/specfun', 'vectorkernels']
CORE = ['syscore', 'platform/os', 'vectorkernels']
TRACE = ['tracecore'] + CORE
DRIVER_BASE = ['formats/common'] + TRACE + ['platform']
BELOW_VIEWERS = ['psdkit', 'formkit', 'plotpanes', 'freqstore', 'scalpplot', 'widgets', 'driverhub',
                 'formats/qex', 'formats/common', 'tracecore', 'syscore', 'platform', 'vectorkernels']

# Library folder: the folders it may include besides its own.
ALLOWED = {
    'platform/os': [],
    'platform/specfun': ['vectorkernels'],
    'vectorkernels': [],
    'platform': PLATFORM_BASE,
    'syscore': ['platform/os'],
    'tracecore': CORE + ['platform/specfun'],
    'formats/common': TRACE,
    'formats/qex': TRACE,
    'formats': DRIVER_BASE + ['formkit'],
    'driverhub': TRACE,
    'widgets/widgetextras': CORE,
    'widgets/panekit': ['widgets/widgetextras'] + CORE,
    'studio': ['driverhub', 'widgets'] + TRACE,
    'scalpplot': CORE + ['platform/vxengine'],
    'freqstore': ['formats/qex'] + TRACE,
    'plotpanes': ['scalpplot', 'widgets'] + TRACE,
    'formkit': ['freqstore', 'scalpplot', 'widgets/widgetextras'] + TRACE + ['platform/vxengine'],
    'psdkit': ['formkit', 'plotpanes', 'freqstore', 'widgets'] + TRACE,
    'viewers/shared': ['psdkit', 'formkit', 'plotpanes', 'widgets'] + TRACE,
    'viewers/raw': ['viewers/shared'] + BELOW_VIEWERS,
    'viewers/average': ['viewers/shared', 'viewers/raw'] + BELOW_VIEWERS,
    'classifiers': ['platform/vxengine'] + TRACE,
    'toolkit': ['formkit', 'driverhub'] + TRACE + ['platform'],
    'spellerkit': ['toolkit', 'formkit', 'platform/vxengine'] + CORE,
    'trainer': ['toolkit', 'spellerkit', 'formkit'] + TRACE + ['platform/vxengine'],
    'tools/transcodekit': ['toolkit', 'driverhub', 'formats/qex', 'formats/common'] + TRACE,
    'tools': ['toolkit', 'spellerkit', 'tools/transcodekit', 'trainer', 'formkit', 'driverhub',
              'formats/qex', 'formats/common'] + TRACE + ['platform'],
}
# A folder of a family (a driver, a tool, a viewer, a platform piece) never includes a sibling
# of its family, with these exceptions: a tool built on another tool's library, and the LORETA
# text driver, which is the ASCII driver's writer with a fixed layout.
SIBLINGS_ALLOWED = {('tools/channeljoiner', 'tools/concatenator'), ('formats/loreta', 'formats/ascii')}
FAMILIES = ['formats', 'tools', 'platform', 'classifiers']

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SOURCE = ('.h', '.hpp', '.cpp', '.cc', '.in')


def library(path):
    """The longest folder of the table that path lies in, or None."""
    best = None
    for lib in ALLOWED:
        if path == lib or path.startswith(lib + '/'):
            if best is None or len(lib) > len(best):
                best = lib
    return best


def folder_of(path, depth):
    return '/'.join(path.split('/')[:depth])


def allowed(src_file, target):
    """Whether the file (a path under src/) may include target (an include text)."""
    src_lib = library(src_file)
    tgt_lib = library(target)
    if tgt_lib is None:
        return True  # a header of a library outside the suite, or of the same folder by name
    src_dir = os.path.dirname(src_file)
    if target.startswith(src_dir + '/'):
        return True
    if tgt_lib == src_lib:
        # Within a family folder (formats/, tools/, ...) a member includes only its own folder.
        if src_lib in FAMILIES:
            own = folder_of(src_file, 2)
            other = folder_of(target, 2)
            return own == other or (own, other) in SIBLINGS_ALLOWED
        return True
    return any(target.startswith(ok + '/') for ok in ALLOWED[src_lib])


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..')
    src = os.path.join(root, 'src')
    bad = 0
    unknown = set()
    for top, dirs, files in os.walk(src):
        dirs.sort()
        for name in sorted(files):
            if not name.endswith(SOURCE):
                continue
            path = os.path.relpath(os.path.join(top, name), src).replace(os.sep, '/')
            if library(path) is None:
                unknown.add(os.path.dirname(path))
                continue
            with open(os.path.join(top, name), encoding='utf-8', errors='replace') as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if m and not allowed(path, m.group(1)):
                        lib = library(path)
                        who = folder_of(path, 2) if lib in FAMILIES else lib
                        print(f'src/{path}:{number}: includes "{m.group(1)}", which {who}/ may not include')
                        bad += 1
    for folder in sorted(unknown):
        print(f'src/{folder}: a folder of no library of the layering')
    if bad or unknown:
        print(f'{bad} include(s) against the layering')
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
