#!/usr/bin/env python3
"""The audio thread's rules, read off the sources of the libraries it runs (engine/dsp) and of
what crosses threads (engine/handover): no code there names the framework's strings, dynamic
values, JSON or files, takes a lock, logs, or allocates on the heap, except in a function whose
name begins with "prepare" (the preparation, and the growth of buffers for a block longer than
the host promised, which is the one allowed case).

usage: thread_rules.py [--self-test] FOLDER...   exits 1 and names each line that breaks a rule
"""
import pathlib
import re
import sys

# Anywhere in these folders.
FORBIDDEN = [
    (r"\bjuce::String\b|\bStringArray\b|\bstd::string\b|\bjuce::Identifier\b", "a string"),
    (r"\bjuce::var\b|\bDynamicObject\b|\bNamedValueSet\b", "a dynamic value"),
    (r"\bJSON\b|\bValueTree\b|\bXmlElement\b|\bjuce::File\b", "JSON, XML, value trees or files"),
    (r"\bCriticalSection\b|\bScoped(Try)?Lock\b|\bSpinLock\b|\bReadWriteLock\b|\bWaitableEvent\b"
     r"|\bstd::(recursive_|shared_|timed_)?mutex\b|\b(lock_guard|unique_lock|scoped_lock|shared_lock)\b"
     r"|\bcondition_variable\b|\bpthread_mutex", "a lock"),
    (r"\bDBG\b|\bLogger\b|\bstd::(cout|cerr|clog)\b|\b(f|s)?printf\b|\bputs\b", "logging"),
]

# Only in a function named prepare...
ALLOCATING = (r"\bnew\b|(?<!=)(?<!= )\bdelete\b|\bmake_(unique|shared)\b|\b(malloc|calloc|realloc|free)\s*\("
              r"|\.\s*(resize|reserve|push_back|emplace_back|emplace|insert|assign|setSize|ensureStorageAllocated)\s*\(")

CONTROL = {"if", "for", "while", "switch", "catch", "do", "else", "try"}


def strip(source):
    """Comments and the insides of string and character literals become spaces; lines stay."""
    out, i, n = [], 0, len(source)
    while i < n:
        c = source[i]
        if source.startswith("//", i):
            j = source.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif source.startswith("/*", i):
            j = source.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", source[i:j]))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and source[j] != c:
                j += 2 if source[j] == "\\" else 1
            out.append(c + re.sub(r"[^\n]", " ", source[i + 1:j]) + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def function_name(header):
    """The function a brace opens the body of: None for a class, a namespace, a lambda or an
    initialiser; "" for a control statement, which belongs to the function around it."""
    header = header.strip()
    if re.match(r"^(namespace|class|struct|union|enum)\b", header) or header.endswith("=") or not header:
        return None
    match = re.search(r"(~?[A-Za-z_]\w*)\s*\(", header)
    if not match:
        return None
    name = match.group(1)
    if name in CONTROL:
        return ""
    if "[" in header[: match.start()] or header.startswith("["):
        return ""  # a lambda runs where it is written
    return name


def violations(source):
    """(line, what) for every broken rule in one source."""
    text = strip(source)
    found = []
    line_of = lambda pos: text.count("\n", 0, pos) + 1
    for pattern, what in FORBIDDEN:
        for m in re.finditer(pattern, text):
            found.append((line_of(m.start()), what))

    # The enclosing functions at every position: a stack of names, one per open brace.
    allowed_spans, stack, last_break = [], [], 0
    for pos, c in enumerate(text):
        if c == "{":
            name = function_name(text[last_break:pos])
            # A control statement or lambda belongs to the function around it.
            if name == "":
                name = next((outer for outer, _ in reversed(stack) if outer), None)
            stack.append((name, pos))
            last_break = pos + 1
        elif c == "}":
            if stack:
                name, start = stack.pop()
                if name and name.startswith("prepare"):
                    allowed_spans.append((start, pos))
            last_break = pos + 1
        elif c == ";":
            last_break = pos + 1
    for m in re.finditer(ALLOCATING, text):
        if not any(start < m.start() < end for start, end in allowed_spans):
            found.append((line_of(m.start()), "a heap allocation outside prepare"))
    return sorted(set(found))


SELF_TEST = [
    # (what, source, broken rules)
    ("a block's plain arithmetic", "void process (float* x, int n) { for (int i = 0; i < n; ++i) x[i] *= 0.5f; }", []),
    ("a buffer sized in prepare", "void Stage::prepare (int n) { buffer.resize (n); }", []),
    ("grown in a prepare helper inside a class", "struct S { void prepareLonger (int n) { if (n > 4) { v.resize (n); } } };", []),
    ("grown in process", "void process (int n) { if (n > 4) v.resize (n); }", ["a heap allocation outside prepare"]),
    ("a lambda in process", "void process() { auto f = [this] { v.push_back (1); }; f(); }", ["a heap allocation outside prepare"]),
    ("new in a constructor", "Stage::Stage() : p (new int) {}", ["a heap allocation outside prepare"]),
    ("a deleted copy", "struct S { S (const S&) = delete; S& operator= (const S&)= delete; };", []),
    ("a delete", "void process() { delete p; }", ["a heap allocation outside prepare"]),
    ("a string", "void f() { juce::String s; }", ["a string"]),
    ("a lock", "void f() { const juce::ScopedLock held (lock); }", ["a lock"]),
    ("a std::mutex", "std::mutex m;", ["a lock"]),
    ("a dynamic value", "juce::var v;", ["a dynamic value"]),
    ("logging", "void f() { DBG (\"x\"); }", ["logging"]),
    ("words in comments and strings", "// juce::String, new, a lock\nconst char* s = \"DBG new juce::var\";", []),
]


def self_test():
    failures = 0
    for what, source, expected in SELF_TEST:
        got = [w for _, w in violations(source)]
        if got != expected:
            print(f"self-test '{what}': expected {expected}, got {got}")
            failures += 1
    return failures


def main(args):
    failures = 0
    if args and args[0] == "--self-test":
        failures += self_test()
        args = args[1:]
    checked = 0
    for folder in args:
        for path in sorted(pathlib.Path(folder).rglob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            checked += 1
            for line, what in violations(path.read_text()):
                print(f"{path}:{line}: {what}")
                failures += 1
    print(f"thread rules: {checked} files checked, {failures} problems")
    return 1 if failures or not checked else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
