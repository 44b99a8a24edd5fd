#!/usr/bin/env python3
"""Checks the links of README.md and docs/*.md so that the guides do not rot:
   python3 scripts/check-doc-links.py [ROOT]

Every relative link (text or picture) must name a file of the checkout, and a
link into a page's heading (page.md#heading) a heading of that page; every page
of docs/ must be linked from README.md and every picture of docs/images/ used
by some page. Addresses with a scheme (https:, mailto:) are not followed: no
network. Text in code spans and code blocks is not a link. Prints each broken
link with its file and line; exit status 1 when there is one.
"""
import os
import re
import sys
from urllib.parse import unquote

LINK = re.compile(r'!?\[(?:[^\[\]]|\[[^\]]*\])*\]\(\s*<?([^)\s>]+)>?(?:\s+"[^"]*")?\s*\)')
REFERENCE = re.compile(r'^\s{0,3}\[[^\]]+\]:\s*<?(\S+?)>?(?:\s+"[^"]*")?\s*$')
SCHEME = re.compile(r'^[A-Za-z][A-Za-z0-9+.-]*:')
HEADING = re.compile(r'^\s{0,3}#{1,6}\s+(.*?)\s*#*\s*$')
FENCE = re.compile(r'^\s{0,3}(```|~~~)')


def prose_lines(text):
    """The lines of a Markdown text with code blocks blanked and code spans removed."""
    fenced = False
    for line in text.split('\n'):
        if FENCE.match(line):
            fenced = not fenced
            yield ''
            continue
        yield '' if fenced else re.sub(r'`+[^`]*`+', '', line)


def anchors(path):
    """The anchors a Markdown renderer gives the headings of a page."""
    seen = {}
    result = set()
    fenced = False
    with open(path, encoding='utf-8') as f:
        for line in f.read().split('\n'):
            if FENCE.match(line):
                fenced = not fenced
            m = None if fenced else HEADING.match(line)
            if not m:
                continue
            slug = re.sub(r'[^\w\- ]', '', m.group(1).lower()).replace(' ', '-')
            n = seen.get(slug, 0)
            seen[slug] = n + 1
            result.add(slug if n == 0 else f'{slug}-{n}')
    return result


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..'))
    docs = os.path.join(root, 'docs')
    pages = [os.path.join(root, 'README.md')]
    if os.path.isdir(docs):
        pages += sorted(os.path.join(docs, f) for f in os.listdir(docs) if f.endswith('.md'))
    broken = []
    targets = {}  # file the link names -> pages that link it
    count = 0
    for page in pages:
        if not os.path.isfile(page):
            broken.append(f'{os.path.relpath(page, root)}: missing')
            continue
        with open(page, encoding='utf-8') as f:
            text = f.read()
        prose = '\n'.join(prose_lines(text))
        # A link's text may run over a line break; its line is where it starts.
        found = [(prose.count('\n', 0, m.start()) + 1, m.group(1)) for m in LINK.finditer(prose)]
        for number, line in enumerate(prose.split('\n'), 1):
            ref = REFERENCE.match(line)
            if ref:
                found.append((number, ref.group(1)))
        for number, link in sorted(found):
            if SCHEME.match(link) or link.startswith('#'):
                continue
            count += 1
            name, _, fragment = unquote(link).partition('#')
            name = name.split('?')[0]
            target = os.path.normpath(os.path.join(os.path.dirname(page), name))
            where = f'{os.path.relpath(page, root)}:{number}'
            if os.path.commonpath([root, target]) != root:
                broken.append(f'{where}: {link} leads out of the checkout')
            elif not os.path.exists(target):
                broken.append(f'{where}: {link} names no file')
            elif fragment and target.endswith('.md') and fragment not in anchors(target):
                broken.append(f'{where}: {link} names no heading of {os.path.relpath(target, root)}')
            else:
                targets.setdefault(target, set()).add(page)
    readme = os.path.join(root, 'README.md')
    for page in pages[1:]:
        if readme not in targets.get(page, set()):
            broken.append(f'{os.path.relpath(page, root)}: no link from README.md')
    images = os.path.join(docs, 'images')
    if os.path.isdir(images):
        for f in sorted(os.listdir(images)):
            if os.path.join(images, f) not in targets:
                broken.append(f'docs/images/{f}: no page shows it')
    for b in broken:
        print(b)
    if broken:
        print(f'{len(broken)} broken of {count} links in {len(pages)} pages')
        return 1
    print(f'{count} links in {len(pages)} pages resolve')
    return 0


if __name__ == '__main__':
    sys.exit(main())
