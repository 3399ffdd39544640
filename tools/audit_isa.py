#!/usr/bin/env python3
"""Instruction-set audit of a built ZelkImageUtils library.

Every function may use only the instructions of the tier whose code it is:
the tier is read from the zelk::<tier>:: namespace of the function's mangled
name (for a template outside those namespaces, from the tiers named in its
template arguments), and every other function (exports, dispatch, the probe, runtime
start-up, header templates instantiated anywhere) is code that the generic
tier reaches, so it may use only the build's baseline: base x86 and x87 in
32-bit builds, SSE2 in x86-64 builds.

This catches a header template or non-static inline function compiled inside
an AVX2 unit whose copy the linker then keeps for every caller, a tier unit
built with the wrong flags, and hand-written instructions above a tier.

usage: audit_isa.py --tiers TIERS_FILE [--objdump PROGRAM] LIBRARY

TIERS_FILE is the build's list of tiers in order (tiers.txt in the build
directory); a tier's position in it is its level.
"""

import argparse
import re
import subprocess
import sys

# The build's tiers and their levels; set by main() from --tiers.
TIERS = []
TIER_LEVEL = {}
NEVER = "never"  # instruction sets no tier is built for
# What each tier's flags (cmake/Tiers.cmake) allow, by the build's tier names.
SET_NAMES = {
    "generic": "base x86 and x87",
    "sse2": "MMX/SSE/SSE2",
    "ssse3": "SSE3/SSSE3",
    "ssse3movbe": "SSSE3 and MOVBE",
    "sse41": "SSE4.1",
    "avx": "AVX (VEX encoding)",
    "avx2": "AVX2/FMA/BMI",
    NEVER: "an instruction set no tier is built for",
}

# Runtime code linked into the library that trips the audit although the
# generic tier can never execute it. Each entry: symbol pattern -> reason.
REACHABILITY_WHITELIST = {}

PREFIXES = {
    "rep", "repz", "repe", "repnz", "repne", "lock", "data16", "data32", "addr16",
    "addr32", "bnd", "notrack", "cs", "ds", "es", "ss", "fs", "gs", "xacquire",
    "xrelease", "{vex}", "{vex3}", "{evex}", "{disp8}", "{disp32}", "{load}", "{store}",
}

SSE_WITHOUT_VECTOR_REGISTERS = {
    "ldmxcsr", "stmxcsr", "sfence", "lfence", "mfence", "prefetchnta", "prefetcht0",
    "prefetcht1", "prefetcht2", "movnti", "clflush", "emms",
}
SSE3_SSSE3 = {
    "addsubpd", "addsubps", "haddpd", "haddps", "hsubpd", "hsubps", "lddqu", "movddup",
    "movshdup", "movsldup", "fisttp", "fisttps", "fisttpl", "fisttpll", "fisttpq", "monitor",
    "mwait", "pabsb", "pabsw", "pabsd", "palignr", "phaddw", "phaddd", "phaddsw", "phsubw",
    "phsubd", "phsubsw", "pmaddubsw", "pmulhrsw", "pshufb", "psignb", "psignw", "psignd",
}
SSE41 = {
    "blendpd", "blendps", "blendvpd", "blendvps", "dppd", "dpps", "extractps", "insertps",
    "movntdqa", "mpsadbw", "packusdw", "pblendvb", "pblendw", "pcmpeqq", "pextrb", "pextrd",
    "pextrq", "phminposuw", "pinsrb", "pinsrd", "pinsrq", "pmaxsb", "pmaxsd", "pmaxud",
    "pmaxuw", "pminsb", "pminsd", "pminud", "pminuw", "pmuldq", "pmulld", "ptest", "roundpd",
    "roundps", "roundsd", "roundss",
}
NO_TIER_SETS = {
    "pcmpestri", "pcmpestrm", "pcmpistri", "pcmpistrm", "pcmpgtq", "crc32", "crc32b",
    "crc32w", "crc32l", "crc32q", "popcnt", "lzcnt", "pclmulqdq", "rdrand", "rdseed",
    "adcx", "adox", "femms", "prefetchw", "vcvtph2ps", "vcvtps2ph", "vpclmulqdq",
}
# TZCNT is left out: without BMI the compiler itself emits its encoding
# (REP BSF) where the operand cannot be zero, and older processors run it
# as BSF with the same result.
BMI = {
    "andn", "bextr", "blsi", "blsmsk", "blsr", "bzhi", "mulx", "pdep", "pext", "rorx", "sarx",
    "shlx", "shrx",
}
AVX2_ONLY = {
    "vbroadcasti128", "vperm2i128", "vinserti128", "vextracti128", "vpermd", "vpermq",
    "vpermps", "vpermpd", "vpmaskmovd", "vpmaskmovq", "vpblendd",
}
# 'vp' mnemonics that AVX already allows on ymm registers.
AVX_YMM_VP = ("vpermilps", "vpermilpd", "vperm2f128", "vptest")
VMX_AND_SVM = {
    "verr", "verw", "vmcall", "vmlaunch", "vmresume", "vmxoff", "vmxon", "vmread",
    "vmwrite", "vmptrld", "vmptrst", "vmclear", "vmfunc", "vmrun", "vmload", "vmsave",
    "vmmcall",
}

VECTOR_REGISTER = re.compile(r"%(?:[xyz]mm\d+|mm[0-7]\b)")
YMM = re.compile(r"%ymm\d+")
AVX512 = re.compile(r"%zmm\d+|%k[0-7]\b|\{%k[0-7]\}")
FMA3 = re.compile(r"^vf(?:n?m(?:add|sub)|maddsub|msubadd)(?:132|213|231)")
FMA4 = re.compile(r"^vf(?:n?m(?:add|sub)|maddsub|msubadd)(?:ps|pd|ss|sd)$")
# Tier namespace of a mangled name: zelk::<tier>:: directly, or the function
# enclosing a lambda or local class (_ZZ...). COFF adds one underscore.
TIER_SYMBOL = re.compile(r"^_?_ZZ?N[KVrRO]*4zelk(\d+)")
# A tier namespace named inside a demangled template argument list.
TEMPLATE_TIER = re.compile(r"\bzelk::(\w+)::")
SYMBOL_LINE = re.compile(r"^[0-9a-f]+ <(.+)>:$")
INSN_LINE = re.compile(r"^\s*([0-9a-f]+):\t(.*)$")


def split_instruction(text):
    """Returns (mnemonic, operands) with prefixes removed."""
    words = text.split()
    while words and words[0] in PREFIXES:
        words = words[1:]
    if not words:
        return "", ""
    return words[0], " ".join(words[1:])


def required_level(mnemonic, operands):
    """The lowest tier whose instruction set contains the instruction (NEVER
    for none), or None for one every tier has (including XGETBV, which the
    probe runs only after CPUID reports OSXSAVE)."""
    m = mnemonic
    if AVX512.search(operands) or m.startswith("{evex}"):
        return NEVER
    if m in NO_TIER_SETS or FMA4.match(m) or m.startswith(("aes", "sha", "vaes", "vsha")):
        return NEVER
    if m == "movbe":
        return "ssse3movbe"
    if m in BMI or FMA3.match(m):
        return "avx2"
    if m.startswith("v") and m not in VMX_AND_SVM:
        if m in AVX2_ONLY or m.startswith(("vpbroadcast", "vpsllv", "vpsrlv", "vpsrav",
                                           "vgather", "vpgather")):
            return "avx2"
        if m in ("vbroadcastss", "vbroadcastsd") and operands.startswith("%xmm"):
            return "avx2"  # register source
        if YMM.search(operands) and (m.startswith("vp") and not m.startswith(AVX_YMM_VP)
                                     or m in ("vmpsadbw", "vmovntdqa")):
            return "avx2"  # 256-bit integer operation
        return "avx"
    base = m
    if m == "pextrw" and not operands.split(",")[-1].startswith("%"):
        return "sse41"  # memory destination
    if base in SSE41:
        return "sse41"
    if base in SSE3_SSSE3:
        return "ssse3"
    if VECTOR_REGISTER.search(operands) or base in SSE_WITHOUT_VECTOR_REGISTERS:
        return "sse2"
    return None


def tier_of(symbol, demangled=None):
    """The tier a function belongs to, or None: its own zelk::<tier>::
    namespace, or else, for a template instantiated outside the tier
    namespaces, the lowest tier among its template arguments (a helper
    template specialised for a tier's lambda or type runs only in that tier;
    builds that keep such helpers out of line, sanitizer builds for example,
    emit them under the helper's own namespace)."""
    match = TIER_SYMBOL.match(symbol)
    if match:
        name = symbol[match.end():match.end() + int(match.group(1))]
        if name in TIER_LEVEL:
            return name
    if demangled is None or "<" not in demangled:
        return None
    arguments = demangled[demangled.index("<"):]
    found = [TIER_LEVEL[t] for t in TEMPLATE_TIER.findall(arguments) if t in TIER_LEVEL]
    return TIERS[min(found)] if found else None


def allowed(needs, tier, baseline):
    """Whether code of `tier` (None: reached from the generic tier) may run an
    instruction that needs tier `needs`."""
    if needs == NEVER:
        return False
    own = baseline if tier is None or tier == "generic" else tier
    if needs == "ssse3movbe":  # MOVBE: only its own tier is built for processors with it
        return tier == "ssse3movbe"
    return TIER_LEVEL[needs] <= TIER_LEVEL[own]


def demangle(names):
    if not names:
        return {}
    try:
        # COFF symbols carry one extra leading underscore.
        plain = [n[1:] if n.startswith("__Z") else n for n in names]
        out = subprocess.run(["c++filt"], input="\n".join(plain), capture_output=True,
                             text=True, check=True).stdout.splitlines()
        return dict(zip(names, out))
    except (OSError, subprocess.CalledProcessError):
        return {n: n for n in names}


def whitelisted(symbol):
    return any(re.fullmatch(pattern, symbol) for pattern in REACHABILITY_WHITELIST)


def audit(objdump, library):
    header = subprocess.run([objdump, "-f", library], capture_output=True, text=True,
                            check=True).stdout
    if "x86-64" in header:
        baseline, word = "sse2", "x86-64"
    elif "i386" in header:
        baseline, word = "generic", "32-bit"
    else:
        sys.exit(f"audit_isa: {library}: not an x86 binary:\n{header}")

    listing = subprocess.run([objdump, "-d", "--no-show-raw-insn", library],
                             capture_output=True, text=True, check=True).stdout
    # Symbols demangled up front: a template's tier can come from its arguments.
    names = demangle([m.group(1) for m in map(SYMBOL_LINE.match, listing.splitlines()) if m])
    violations = {}  # symbol -> list of (address, instruction, level)
    functions = 0
    instructions = 0
    tiers_seen = set()
    symbol = None
    for line in listing.splitlines():
        header_match = SYMBOL_LINE.match(line)
        if header_match:
            symbol = header_match.group(1)
            functions += 1
            tier = tier_of(symbol, names.get(symbol))
            if tier:
                tiers_seen.add(tier)
            continue
        insn = INSN_LINE.match(line)
        if not insn or symbol is None:
            continue
        instructions += 1
        mnemonic, operands = split_instruction(insn.group(2))
        needs = required_level(mnemonic, operands)
        if needs is None or allowed(needs, tier, baseline) or whitelisted(symbol):
            continue
        violations.setdefault(symbol, []).append((insn.group(1), insn.group(2).strip(), needs))

    print(f"audit_isa: {library} ({word}, generic tier baseline: {SET_NAMES[baseline]})")
    print(f"audit_isa: {functions} symbols, {instructions} instructions")
    failed = False
    missing = [t for t in TIERS if t not in tiers_seen]
    if missing:
        print(f"audit_isa: FAIL no functions of tier(s) {', '.join(missing)} found: "
              "stripped library or wrong file?")
        failed = True
    for symbol, found in violations.items():
        tier = tier_of(symbol, names.get(symbol))
        where = f"zelk::{tier}" if tier else "code reached from the generic tier"
        own = baseline if tier in (None, "generic") else tier
        print(f"audit_isa: FAIL {names.get(symbol, symbol)}  [{symbol}]")
        print(f"    belongs to {where}, which may use {SET_NAMES[own]} only; "
              f"{len(found)} instruction(s) beyond that:")
        for address, text, needs in found[:8]:
            print(f"    {address}: {text}    <- {SET_NAMES[needs]}")
        if len(found) > 8:
            print(f"    ... and {len(found) - 8} more")
        failed = True
    if failed:
        print(f"audit_isa: {len(violations)} function(s) break the tier rules")
        return 1
    print("audit_isa: every function stays within its tier's instruction set")
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--objdump", default="objdump")
    parser.add_argument("--tiers", required=True, help="the build's tier list (tiers.txt)")
    parser.add_argument("library")
    args = parser.parse_args()
    with open(args.tiers) as f:
        TIERS[:] = [line.strip() for line in f if line.strip()]
    TIER_LEVEL.update({name: level for level, name in enumerate(TIERS)})
    unknown = [t for t in TIERS if t not in SET_NAMES] + [t for t in SET_NAMES
                                                           if t != NEVER and t not in TIERS]
    if unknown:
        sys.exit(f"audit_isa: {args.tiers}: tiers {unknown} lack an instruction-set entry here "
                 "(SET_NAMES and required_level)")
    sys.exit(audit(args.objdump, args.library))


if __name__ == "__main__":
    main()
