#!/usr/bin/env python3
"""Checks a configured unity build (the build folder given, default build/)
for functions of the same name local to two sources of one target.

In a unity batch such a call may silently pick the other file's overload
instead of failing to compile. Each pair found must have one of its sources
listed in quorva_no_unity() of its folder's CMakeLists.txt. Exits 1 and lists
the pairs when any is left.
"""
import re,os,glob,sys,collections
build=sys.argv[1] if len(sys.argv) > 1 else "build"
kw=re.compile(r'^(if|for|while|return|switch|TEST|TEST_F|TEST_P|INSTANTIATE|namespace|class|struct|enum|using|typedef|template|#|//|case|default|else|do|public|private|protected|extern|static_assert|union|friend|operator)\b')
fn=re.compile(r'^(?:\[\[[\w:]+\]\]\s*)?(?:static\s+)?(?:inline\s+)?(?:constexpr\s+)?(?:const\s+)?[A-Za-z_][\w:<>,\*&\s]*?[\s\*&>]([A-Za-z_]\w*)\s*\(')
def names(path):
    out=set(); anon=0
    try: lines=open(path,encoding='utf-8',errors='replace').read().split('\n')
    except: return out
    depth=0
    for l in lines:
        if re.match(r'^namespace\s*\{',l): anon+=1; continue
        if re.match(r'^\}\s*//\s*namespace\s*$',l) and anon: anon-=1; continue
        if not l or l[0].isspace() or kw.match(l): continue
        m=fn.match(l)
        if not m: continue
        if '::' in l.split('(')[0].split()[-1]: continue  # member definition
        if anon or re.match(r'^(?:\[\[[\w:]+\]\]\s*)?static\s', l): out.add(m.group(1))
    return out
bad=set()
for ud in glob.glob(os.path.join(build,'**/Unity'),recursive=True):
    files=[]
    for u in glob.glob(ud+'/unity_*.cxx'):
        files+=re.findall(r'#include "([^"]+)"',open(u).read())
    owner=collections.defaultdict(list)
    for f in files:
        for n in names(f): owner[n].append(f)
    for n,fs in owner.items():
        if len(fs)>1:
            for f in sorted(fs)[1:]:
                bad.add(f); print('same file-local function', n, 'in', ' '.join(sorted(set(fs))), file=sys.stderr)
for b in sorted(bad): print(b)
if bad:
    print("unity-check: mark one source of each pair above with quorva_no_unity()", file=sys.stderr)
    sys.exit(1)
