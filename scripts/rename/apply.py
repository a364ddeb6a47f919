#!/usr/bin/env python3
"""Applies map.yaml (names that explain themselves) to a checkout. Run through apply.sh.

Steps: checks of the map against the tree (names it does not know, names a local may capture),
`pre` text fixes, clang-rename (one run over an umbrella unit that includes every project header,
with every name, which also tells which names the code still has; then one run per source file
with the names its own text holds, --jobs at a time), replacements merged and deduplicated by
clang-apply-replacements, trailing comments realigned, file moves, text rules for what clang
cannot see, the window table in docs/ARCHITECTURE.md, and a report of every numbered name left.
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

import yaml

HERE = os.path.dirname(os.path.abspath(__file__))
CLANG_RENAME = 'clang-rename-14'
CLANG_APPLY = 'clang-apply-replacements-14'
if shutil.which(CLANG_APPLY) is None:
    CLANG_APPLY = '/usr/lib/llvm-14/bin/clang-apply-replacements'

ISSUE_GREP = r'\bTForm[0-9]+\b|\b(Button|Edit|DBGridEh|DBGrid|ComboBox|CheckBox|Label|DateTimePicker|GroupBox|Timer)[0-9]+'
# Wider than the issue's: any identifier that ends in digits after a control-ish or Delphi-ish stem.
NUMBERED = re.compile(
    r'\b(?:T?Form[0-9]+|TDataModule[0-9]+|DataModule[0-9]+|'
    r'[A-Za-z_]*(?:Button|Edit|DBGridEh|DBGrid|ComboBox|Combobox|CheckBox|CBox|Label|DateTimePicker|DTPicker|'
    r'GroupBox|Timer|RadioButton|RadioGroup|MainMenu|PageControl|DBText|DBLookupComboboxEh|Memo|Panel|'
    r'StringGrid|Splitter|PopupMenu|Query|ADOQuery|DataSource|Action|Image|Bevel|SpeedButton|BitBtn|'
    r'MaskEdit|UpDown|TabSheet|ProgressBar|StatusBar|ToolBar|ListBox)[0-9]+[A-Za-z_0-9]*)\b')

# Names a member of a window must not take: they would hide what QDialog and its bases offer.
QT_MEMBERS = set('''accept reject done exec open result setResult show hide close update repaint raise lower
move resize size width height pos rect geometry layout setLayout font palette style cursor locale
parent parentWidget window windowTitle setWindowTitle isVisible setVisible setEnabled isEnabled
setFocus hasFocus focusWidget children findChild findChildren event eventFilter timerEvent
showEvent hideEvent closeEvent changeEvent keyPressEvent wheelEvent mode title print grab render
scroll metaObject objectName setObjectName deleteLater connect disconnect sender blockSignals
setModal isModal sizeHint minimumSizeHint actions addAction removeAction data value text
clear setText visible enabled name type'''.split())


def sh(cmd, cwd=None, check=True, capture=False):
    r = subprocess.run(cmd, cwd=cwd, shell=isinstance(cmd, str), text=True,
                       stdout=subprocess.PIPE if capture else None,
                       stderr=subprocess.STDOUT if capture else None)
    if check and r.returncode != 0:
        out = r.stdout if capture else ''
        sys.exit(f'apply: command failed ({r.returncode}): {cmd}\n{out or ""}')
    return r


def tracked(root):
    out = sh(['git', 'ls-files', '-z'], cwd=root, capture=True).stdout
    return [f for f in out.split('\0') if f]


def read(root, f):
    with open(os.path.join(root, f), encoding='utf-8') as fh:
        return fh.read()


def write(root, f, text):
    with open(os.path.join(root, f), 'w', encoding='utf-8') as fh:
        fh.write(text)


def text_files(root):
    skip = ('resources/', 'schema/')
    out = []
    for f in tracked(root):
        if f.startswith(skip) or not os.path.isfile(os.path.join(root, f)):
            continue
        if f.endswith(('.h', '.cpp', '.md', '.txt', '.sh', '.cmake', '.ini')) or os.path.basename(f) in ('run',):
            out.append(f)
    return out


def load_map(path):
    with open(path, encoding='utf-8') as fh:
        m = yaml.safe_load(fh)
    entries = []  # (qualified old, new, guard word or None, kind)
    for old, new in (m.get('kit') or {}).items():
        entries.append((old, new, None, 'kit'))
    for g in m.get('guarded') or []:
        entries.append((g['old'], g['new'], g['while'], 'guarded'))
    for cls, w in (m.get('windows') or {}).items():
        entries.append((cls, w['class'], None, 'class'))
        for old, new in (w.get('members') or {}).items():
            entries.append((f'{cls}::{old}', new, None, 'member'))
    return m, entries


def check_map(m, entries):
    """Mistakes a compiler would not show: one new name twice in a class, a Qt member hidden."""
    problems = []
    ident = re.compile(r'^[A-Za-z_][A-Za-z_0-9]*$')
    seen = {}
    for old, new, _, kind in entries:
        if not ident.match(new) or re.search(r'[0-9]', new):
            problems.append(f'{old}: new name "{new}" is not a digit-free identifier')
        if kind in ('member', 'kit') and '::' in old:
            cls = old.split('::')[0]
            key = (cls, new)
            if key in seen and seen[key] != old:
                problems.append(f'{old} and {seen[key]} both become {cls}::{new}')
            seen[key] = old
            if new in QT_MEMBERS and kind == 'member':
                problems.append(f'{old} -> {new}: hides a QDialog/QWidget member of that name')
    classes = [w['class'] for w in m['windows'].values()]
    dup = {c for c in classes if classes.count(c) > 1}
    if dup:
        problems.append(f'two windows share a class name: {sorted(dup)}')
    return problems


HANDLER = re.compile(r'\b[A-Z][A-Za-z_0-9]*(?:Click|DblClick|Change|Timer|Enter|Exit|KeyPress|KeyDown)(?=\s*\()')

HANDLER_NAME = re.compile(r'[A-Z][A-Za-z_0-9]*(?:Click|DblClick|Change|Timer|Enter|Exit|KeyPress|KeyDown)')


def unmapped_names(m, entries, texts):
    members = {}
    for old, _, _, _ in entries:
        if '::' in old:
            cls, name = old.split('::', 1)
            members.setdefault(cls, set()).add(name)
    windows = set(m['windows'])
    kit = {old.split('::')[1] for old in (m.get('kit') or {}) if '::' in old}
    kit |= {g['old'].split('::')[1] for g in (m.get('guarded') or [])}
    kit_classes = {old.split('::')[0] for old in (m.get('kit') or {}) if '::' in old}
    known_types = set(windows) | {k for k in (m.get('kit') or {}) if '::' not in k}
    known_simple = set().union(*members.values()) | known_types
    keep = [re.compile(k) for k in (m.get('keep') or [])]

    def kept(tok, ctx):
        return any(k.search(tok) or k.search(ctx) for k in keep)

    found = {}
    class_head = re.compile(r'^\s*(?:class|struct)\s+([A-Za-z_][A-Za-z_0-9]*)\b[^;]*$')
    for f, t in texts.items():
        # members declared in a class body, and Class::member in definitions and uses
        if f.endswith('.h'):
            cls, depth = None, 0
            for line in t.splitlines():
                code = line.split('//', 1)[0]
                h = class_head.match(code)
                if h and depth == 0:
                    cls = h.group(1)
                if cls and depth >= 1:
                    for mt in list(NUMBERED.finditer(code)) + list(HANDLER.finditer(code)):
                        tok = mt.group(0)
                        if code[:mt.start()].rstrip().endswith(('->', '.', '::')):
                            continue  # a use of another class's member
                        if tok == cls or kept(tok, code) or tok in known_types:
                            continue
                        if tok in members.get(cls, set()) or tok in kit:
                            continue
                        if cls in windows or cls in kit_classes or NUMBERED.fullmatch(tok):
                            found.setdefault(f'{cls}::{tok}', set()).add(f)
                depth += code.count('{') - code.count('}')
                if depth <= 0:
                    depth, cls = 0, (None if '}' in code else cls)
        for mt in re.finditer(r'\b([A-Za-z_][A-Za-z_0-9]*)::([A-Za-z_][A-Za-z_0-9]*)\b(\s*\()?', t):
            cls, tok = mt.group(1), mt.group(2)
            handler = HANDLER_NAME.fullmatch(tok) and mt.group(3)
            if cls in windows and tok != cls and (NUMBERED.fullmatch(tok) or handler) \
                    and tok not in members.get(cls, set()) and tok not in kit:
                found.setdefault(f'{cls}::{tok}', set()).add(f)
        for mt in NUMBERED.finditer(t):
            tok = mt.group(0)
            if tok not in known_simple and not kept(tok, t[max(0, mt.start() - 1):mt.end() + 1]):
                found.setdefault(tok, set()).add(f)
    return [f'{k} ({", ".join(sorted(v))})' for k, v in sorted(found.items())]


def strip_code(text):
    """The text without string literals and comments (an object name "Form58" is not a member)."""
    return re.sub(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', ' ', text, flags=re.S)


def word_in(text, word):
    return re.search(r'(?<![A-Za-z_0-9])' + re.escape(word) + r'(?![A-Za-z_0-9])', text) is not None


def bare_uses(text, word):
    """Lines where word is used unqualified outside comments (not after ::, ., ->)."""
    out = []
    for line in text.splitlines():
        code = line.split('//', 1)[0]
        for mt in re.finditer(r'(?<![A-Za-z_0-9])' + re.escape(word) + r'(?![A-Za-z_0-9])', code):
            before = code[:mt.start()].rstrip()
            if before.endswith(('::', '.', '->')):
                continue
            out.append(line.strip())
            break
    return out


def shadow_warnings(root, m, entries, sources):
    """A new member name already used bare in the class's own files: a local or parameter of that
    name would capture the renamed member's unqualified uses (the compiler says nothing)."""
    texts = {f: read(root, f) for f in sources if f.endswith(('.h', '.cpp'))}
    out = []
    for old, new, _, kind in entries:
        if '::' not in old or kind not in ('member', 'kit', 'guarded'):
            continue
        cls, name = old.split('::', 1)
        for f, t in texts.items():
            if f.startswith('tests/') or not re.search(r'\b' + re.escape(cls) + r'\b', t) or not word_in(t, name):
                continue
            for line in bare_uses(t, new):
                out.append(f'{old} -> {new}: {f}: {line[:100]}')
    return out


def ensure_build(root, jobs):
    build = os.path.join(root, 'build')
    ccdb = os.path.join(build, 'compile_commands.json')
    sh(['cmake', '-S', root, '-B', build, '-DCMAKE_EXPORT_COMPILE_COMMANDS=ON'], capture=True)
    # the units include generated moc files: the automoc targets must have run
    targets = sh(['cmake', '--build', build, '--target', 'help'], capture=True).stdout
    autogen = sorted(set(re.findall(r'\b([A-Za-z0-9_.-]+_autogen)\b', targets)))
    autogen = [t for t in autogen if not t.endswith('_autogen_timestamp_deps')]
    if autogen:
        sh(['cmake', '--build', build, '-j', str(jobs), '--target'] + autogen, capture=True)
    return ccdb


def umbrella_text(root, sources):
    heads = [f for f in sources if f.endswith('.h') and not f.startswith(('bench/',))]
    # tests/support headers are included by their file name, as the tests do
    lines = ['// every project header, so that one unit sees every symbol of the map']
    for f in sorted(heads):
        if f.startswith('tests/support/'):
            lines.append(f'#include "{os.path.basename(f)}"')
        else:
            lines.append(f'#include "{f}"')
    return '\n'.join(lines) + '\n'


def pairs_yaml(path, entries):
    with open(path, 'w') as fh:
        fh.write('---\n')
        for old, new, _, _ in entries:
            fh.write(f'- QualifiedName: {old}\n  NewName: {new}\n')
        fh.write('...\n')


def run_clang(root, entries, jobs, work):
    """clang-rename walks a unit's whole AST once per symbol it found there, and takes its symbols
    from the first unit it parses. So: one run over an umbrella unit that includes every project
    header, with every symbol (the headers), and one run per source file with only the symbols
    whose names its own text holds (the file's own uses); replacements merged and deduplicated by
    clang-apply-replacements."""
    ccdb = json.load(open(os.path.join(root, 'build', 'compile_commands.json')))
    units = {}
    template = None
    for e in ccdb:
        f = os.path.realpath(e['file'])
        rel = os.path.relpath(f, root)
        if rel.startswith('..') or rel.startswith('build/'):
            continue
        units[rel] = e
        if rel.startswith('tests/tst_') and template is None:
            template = e
    if template is None:
        sys.exit('apply: no test unit in compile_commands.json (its flags see every folder)')
    sources = tracked(root)
    umbrella = os.path.join(work, 'rename_umbrella.cpp')
    with open(umbrella, 'w') as fh:
        fh.write(umbrella_text(root, sources))
    cmd = template['command'].replace(template['file'], umbrella)
    cmd = re.sub(r'-o \S+', '-o rename_umbrella.o', cmd)
    db = [{'directory': template['directory'], 'command': cmd, 'file': umbrella}] + list(units.values())
    dbdir = os.path.join(work, 'db')
    os.makedirs(dbdir, exist_ok=True)
    json.dump(db, open(os.path.join(dbdir, 'compile_commands.json'), 'w'), indent=1)

    # The umbrella first, with every name: which the code still has (-pn tells, in order), and
    # the headers' replacements.
    allpairs = os.path.join(work, 'all.yaml')
    pairs_yaml(allpairs, entries)
    ufix = os.path.join(work, 'umbrella.fix.yaml')
    r = sh([CLANG_RENAME, '-force', '-pn', f'-input={allpairs}', f'-p={dbdir}', f'--export-fixes={ufix}', umbrella],
           check=False, capture=True)
    found = [l[len('clang-rename found name: '):] for l in r.stdout.splitlines()
             if l.startswith('clang-rename found name: ')]
    if r.returncode != 0 or len(found) != len(entries):
        sys.exit('apply: clang-rename could not read the umbrella unit:\n' + r.stdout[-4000:])
    gone = [e[0] for e, name in zip(entries, found) if not name.strip()]
    entries = [e for e, name in zip(entries, found) if name.strip()]
    runs = [(umbrella, allpairs, ufix, None, False)]  # (unit, pairs, fixes, log, done)
    for k, rel in enumerate(sorted(units, key=lambda r: -os.path.getsize(os.path.join(root, r)))):
        text = read(root, rel)
        mine = [e for e in entries if word_in(text, e[0].split('::')[-1])]
        if not mine:
            continue
        pf = os.path.join(work, f'u{k}.yaml')
        pairs_yaml(pf, mine)
        runs.append((os.path.join(root, rel), pf, os.path.join(work, f'u{k}.fix.yaml'), os.path.join(work, f'u{k}.log'), True))

    pending = [x for x in runs if x[4]]
    active = []
    failed = []
    while pending or active:
        while pending and len(active) < jobs:
            unit, pf, fix, logname, _ = pending.pop(0)
            args = [CLANG_RENAME, '-force', f'-input={pf}', f'-p={dbdir}', f'--export-fixes={fix}', unit]
            active.append((subprocess.Popen(args, stdout=open(logname, 'w'), stderr=subprocess.STDOUT), unit, fix, logname))
        time.sleep(0.2)
        still = []
        for p, unit, fix, logname in active:
            if p.poll() is None:
                still.append((p, unit, fix, logname))
            elif p.returncode != 0 or not os.path.exists(fix):
                failed.append((unit, open(logname).read()[-3000:]))
        active = still
        if failed:
            for p, *_ in active:
                p.kill()
            break
    if failed:
        for unit, log in failed:
            sys.stderr.write(f'--- {unit}\n{log}\n')
        sys.exit('apply: clang-rename failed (see above); nothing written')

    # keep replacements inside the tree's own tracked files (not build/, not the umbrella)
    tracked_abs = {os.path.realpath(os.path.join(root, f)) for f in sources}
    fixdir = os.path.join(work, 'fixes')
    os.makedirs(fixdir, exist_ok=True)
    seen = set()
    touched = set()
    for i, (_, _, fix, _, _) in enumerate(runs):
        data = yaml.safe_load(open(fix)) or {}
        reps = []
        for r in data.get('Replacements') or []:
            key = (os.path.realpath(r['FilePath']), r['Offset'], r['Length'], r['ReplacementText'])
            if key[0] in tracked_abs and key not in seen:
                seen.add(key)
                reps.append(r)
                touched.add(key[0])
        if reps:
            with open(os.path.join(fixdir, f'fix{i}.yaml'), 'w') as fh:
                yaml.safe_dump({'MainSourceFile': '', 'Replacements': reps}, fh, allow_unicode=True, sort_keys=False)
    if seen:
        r = sh([CLANG_APPLY, fixdir], check=False, capture=True)
        if r.returncode != 0:
            sys.exit('apply: clang-apply-replacements refused the replacements:\n' + r.stdout[-4000:])
    return len(seen), len(touched), len(runs) - 1, gone


TRAILING = re.compile(r'^(\s*[^\s/].*?)(\s+)(//.*)$')


def realign_comments(root, files, new_names, originals):
    """Trailing comments of declarations stood in a column; names changed length. In headers, the
    lines of a run of declarations (no blank or comment-only line between) whose comments shared
    a column before get one column again, two spaces after the longest of them; a line that stood
    apart keeps its own spacing. clang-rename keeps the lines where they were."""
    names = re.compile(r'\b(?:' + '|'.join(sorted(map(re.escape, new_names), key=len, reverse=True)) + r')\b')
    changed = []
    for f in files:
        if not f.endswith('.h') or not os.path.exists(os.path.join(root, f)) or f not in originals:
            continue
        lines = read(root, f).split('\n')
        old_lines = originals[f].split('\n')
        if len(old_lines) != len(lines):
            continue
        runs, cur = [], []
        for i, line in enumerate(lines):
            if not line.strip() or line.strip().startswith('//'):
                if cur:
                    runs.append(cur)
                cur = []
                continue
            mt = TRAILING.match(line)
            if mt and mt.group(1).count('"') % 2 == 0 and TRAILING.match(old_lines[i]):
                cur.append(i)
        if cur:
            runs.append(cur)
        touched = False
        for run in runs:
            parts = {i: TRAILING.match(lines[i]) for i in run}
            if not any(names.search(p.group(1)) for p in parts.values()):
                continue
            cols = {i: len(TRAILING.match(old_lines[i]).group(1)) + len(TRAILING.match(old_lines[i]).group(2)) for i in run}
            counts = {}
            for c in cols.values():
                counts[c] = counts.get(c, 0) + 1
            modal = max(counts, key=lambda c: (counts[c], c))
            group = [i for i in run if cols[i] == modal] if counts[modal] > 1 else []
            col = max(len(parts[i].group(1).rstrip()) for i in group) + 2 if group else None
            for i in run:
                p = parts[i]
                code = p.group(1).rstrip()
                if i in group:
                    new = code + ' ' * (col - len(code)) + p.group(3)
                else:  # stood apart: its own spacing as before
                    new = code + TRAILING.match(old_lines[i]).group(2) + p.group(3)
                if new != lines[i]:
                    lines[i] = new
                    touched = True
        if touched:
            write(root, f, '\n'.join(lines))
            changed.append(f)
    return changed


def apply_pre(root, m):
    done = []
    for rule in m.get('pre') or []:
        f = rule['file']
        p = os.path.join(root, f)
        if not os.path.exists(p):
            continue
        t = read(root, f)
        t2 = re.sub(rule['from'], rule['to'], t, flags=re.M)
        if t2 != t:
            write(root, f, t2)
            done.append(f)
    return done


def move_files(root, m):
    moved = []
    for old, new in (m.get('files') or {}).items():
        if os.path.exists(os.path.join(root, old)) and not os.path.exists(os.path.join(root, new)):
            sh(['git', 'mv', old, new], cwd=root)
            moved.append((old, new))
    # every mention of the old path (includes, docs) follows, moved this run or before
    pairs = [(o, n) for o, n in (m.get('files') or {}).items() if os.path.exists(os.path.join(root, n))]
    for f in text_files(root):
        t = read(root, f)
        t2 = t
        for o, n in pairs:
            t2 = re.sub(r'(?<![A-Za-z_0-9/])' + re.escape(o) + r'(?![A-Za-z_0-9])', n, t2)
        if t2 != t:
            write(root, f, t2)
    return moved


def apply_text(root, m):
    rules = []
    # class names and the kit's words, everywhere clang cannot see (comments, strings, docs)
    for cls, w in m['windows'].items():
        rules.append(('**', r'\b' + cls + r'\b', w['class']))
    for old, new in (m.get('kit') or {}).items():
        if '::' not in old:
            rules.append(('**', r'\b' + old + r'\b', new))
    for r in m.get('text') or []:
        rules.append((r.get('files', '**'), r['from'], r['to']))
    changed = {}
    for f in text_files(root):
        t = read(root, f)
        t2 = t
        for glob, pat, rep in rules:
            if glob != '**' and not any(_glob_match(f, g) for g in ([glob] if isinstance(glob, str) else glob)):
                continue
            t2, k = re.subn(pat, rep, t2, flags=re.M)
            if k:
                changed[f] = changed.get(f, 0) + k
        if t2 != t:
            write(root, f, t2)
    return changed


def _glob_match(path, glob):
    import fnmatch
    return fnmatch.fnmatch(path, glob)


def locate_class(root, cls, sources):
    pat = re.compile(r'^(?:class|struct)\s+' + re.escape(cls) + r'\b[^;]*$', re.M)
    for f in sources:
        if f.endswith('.h') and pat.search(read(root, f)):
            return f
    return None


def architecture(root, m):
    """Every `### ` section of architecture-table.md into docs/ARCHITECTURE.md: one of the same
    heading is replaced, a new one goes in before the list/edit recipe. The window table's rows
    come from the map and the tree (the header that declares each class now)."""
    doc = 'docs/ARCHITECTURE.md'
    if not os.path.exists(os.path.join(root, doc)):
        return False
    draft = open(os.path.join(HERE, 'architecture-table.md'), encoding='utf-8').read()
    t = read(root, doc)
    anchor = '### Recipe: a new list/edit pair'
    for heading, body in split_sections(draft).items():
        if not heading.startswith('### ') or heading == anchor:
            continue
        if heading == '### Where each window lives':
            body = table_from_map(root, m, body)
        if heading in split_sections(t):
            t = replace_section(t, heading, body)
        elif anchor in t:
            t = t.replace(anchor, body.rstrip('\n') + '\n\n' + anchor, 1)
    write(root, doc, t)
    return True


def split_sections(text):
    out = {}
    cur = None
    buf = []
    for line in text.splitlines(keepends=True):
        if line.startswith('#'):
            if cur is not None:
                out[cur] = ''.join(buf)
            cur = line.rstrip('\n')
            buf = [line]
        elif cur is not None:
            buf.append(line)
    if cur is not None:
        out[cur] = ''.join(buf)
    return out


def replace_section(text, heading, new):
    lines = text.splitlines(keepends=True)
    start = next((i for i, l in enumerate(lines) if l.rstrip('\n') == heading), None)
    if start is None:
        return text
    end = next((i for i in range(start + 1, len(lines)) if lines[i].startswith('#')), len(lines))
    return ''.join(lines[:start]) + new.rstrip('\n') + '\n\n' + ''.join(lines[end:]).lstrip('\n')


def table_from_map(root, m, section):
    sources = tracked(root)
    head, _, _ = section.partition('| Opened from')
    rows = ['| Opened from | Caption | Class | File |', '|---|---|---|---|']
    for cls, w in m['windows'].items():
        f = locate_class(root, w['class'], sources) or locate_class(root, cls, sources) or '?'
        cpp = f[:-2] + '.cpp' if f.endswith('.h') else f
        rows.append(f"| {w.get('reached', '')} | {w.get('caption', '')} | `{w['class']}` | `{cpp}` |")
    return head.rstrip('\n') + '\n\n' + '\n'.join(rows) + '\n'


def leftovers(root, m):
    keep = [re.compile(k) for k in (m.get('keep') or [])]
    issue = sh(['git', 'grep', '-nE', ISSUE_GREP], cwd=root, check=False, capture=True).stdout.splitlines()
    wide = []
    for f in text_files(root):
        for i, line in enumerate(read(root, f).splitlines(), 1):
            for mt in NUMBERED.finditer(line):
                tok = mt.group(0)
                ctx = line[max(0, mt.start() - 1):mt.end() + 1]
                if any(k.search(tok) or k.search(ctx) for k in keep):
                    continue
                wide.append(f'{f}:{i}: {tok}    {line.strip()[:110]}')
    return issue, wide


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('checkout')
    ap.add_argument('--map', default=os.path.join(HERE, 'map.yaml'))
    ap.add_argument('--jobs', type=int, default=2)
    ap.add_argument('--check-only', action='store_true', help='checks and leftovers, no change')
    a = ap.parse_args()
    root = os.path.realpath(a.checkout)
    t0 = time.time()
    m, entries = load_map(a.map)
    problems = check_map(m, entries)
    if problems:
        sys.exit('apply: the map has problems:\n  ' + '\n  '.join(problems))
    sources = tracked(root)
    texts = {f: read(root, f) for f in sources if f.endswith(('.h', '.cpp'))}
    alltext = '\n'.join(strip_code(t) for t in texts.values())  # identifiers only: no strings, comments

    # entries whose old name is gone (applied before, or removed by later work) are skipped
    live, stale = [], []
    for old, new, guard, kind in entries:
        name = old.split('::')[-1]
        cls = old.split('::')[0] if '::' in old else None
        if guard and not word_in(alltext, guard):
            stale.append(old)
            continue
        if not word_in(alltext, name) or (cls and not word_in(alltext, cls)):
            stale.append(old)
            continue
        live.append((old, new, guard, kind))
    # new names that exist already as classes would clash
    for old, new, _, kind in live:
        if kind == 'class' and re.search(r'\b(class|struct)\s+' + new + r'\b', alltext):
            sys.exit(f'apply: class {new} exists already; {old} cannot take its name')
    print(f'apply: {len(live)} names to rename, {len(stale)} already gone or applied')
    # numbered names and control-named handlers in the tree no entry speaks of (new code since the
    # map was made): per class where the class is known, else by name
    for line in unmapped_names(m, entries, texts):
        print('apply: NOT IN THE MAP:', line)
    if not a.check_only:
        pre = apply_pre(root, m)
        if pre:
            print('apply: pre-fixes in', ', '.join(sorted(set(pre))))
    reviewed = m.get('reviewed') or []
    warns = [w for w in shadow_warnings(root, m, live, sources)
             if not any(w.startswith(r) for r in reviewed)]
    for w in warns:
        print('apply: check by hand (a local may capture the renamed member):', w)
    if a.check_only:
        report(root, m, stale, t0, before=True)
        return

    heads_before = {f: read(root, f) for f in tracked(root) if f.endswith('.h')}
    if live:
        t1 = time.time()
        ensure_build(root, a.jobs)
        t2 = time.time()
        work = tempfile.mkdtemp(prefix='rename-')
        n, nfiles, nunits, gone = run_clang(root, live, a.jobs, work)
        stale += gone
        for g in gone:
            print(f'apply: not in the code any more (entry skipped): {g}')
        t3 = time.time()
        print(f'apply: configure + moc {t2 - t1:.0f} s; clang-rename over {nunits} units: {n} replacements '
              f'in {nfiles} files, {t3 - t2:.0f} s')
        shutil.rmtree(work, ignore_errors=True)
    selfassign = []
    for f in text_files(root):
        if f.endswith(('.h', '.cpp')):
            for i, line in enumerate(read(root, f).splitlines(), 1):
                if re.search(r'(?<![.>:A-Za-z_0-9])([A-Za-z_][A-Za-z_0-9]*)\s*=\s*\1\s*;', line):
                    selfassign.append(f'{f}:{i}: {line.strip()}')
    if selfassign:
        print('apply: ERROR: a new name met a local or parameter of that name (x = x;):')
        for l in selfassign:
            print('   ', l)
    renamed_heads = sorted(f for f, t in heads_before.items() if read(root, f) != t)
    aligned = realign_comments(root, renamed_heads, [e[1] for e in live], heads_before) if live else []
    if aligned:
        print('apply: trailing comments realigned in', ', '.join(aligned))
    moved = move_files(root, m)
    for o, n in moved:
        print(f'apply: moved {o} -> {n}')
    changed = apply_text(root, m)
    if changed:
        print('apply: text rules: ' + ', '.join(f'{f} ({k})' for f, k in sorted(changed.items())))
    if architecture(root, m):
        print('apply: docs/ARCHITECTURE.md: window table and recipe written')
    report(root, m, stale, t0)


def report(root, m, stale, t0, before=False):
    issue, wide = leftovers(root, m)
    if before:
        print(f"\napply: nothing changed (--check-only); the issue's check finds {len(issue)} lines now")
        print(f'apply: done in {time.time() - t0:.0f} s')
        return
    print(f"\napply: the issue's check finds {len(issue)} lines:")
    for l in issue:
        print('   ', l)
    print(f'apply: numbered names left that the map does not know ({len(wide)}; add them to map.yaml):')
    for w in wide:
        print('   ', w)
    print(f'apply: done in {time.time() - t0:.0f} s')


if __name__ == '__main__':
    main()
