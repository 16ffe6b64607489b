#!/usr/bin/python3
"""Checks the built Windows executable: image header, resources, the icon
images against the window icon compiled into the definition, the version
block, the manifest, the installer-kind marker, imports, exports and
certificate; then damaged copies of the file, each of which the group that
guards the damaged part must reject. Run with Debian's python3 (it has pefile):

    /usr/bin/python3 tests/windows/check_pe.py EXE SOURCE_DIR DEFINITION_DATA_CPP

Prints one PASS or FAIL line per group and exits 1 when any group failed.
"""
import re
import struct
import sys
import zlib

import pefile

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
LANG_EN_US = 1033

EXPECTED_MANIFEST = (
    ' <assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">'
    '  <dependency>  <dependentAssembly>  <assemblyIdentity'
    '  type="win32"  name="Microsoft.Windows.Common-Controls"  version="6.0.0.0"'
    '  processorArchitecture="*"  publicKeyToken="6595b64144ccf1df"  language="*"'
    '  />  </dependentAssembly>  </dependency>  </assembly> ').encode('ascii')

EXPECTED_STRINGS = [
    ('CompanyName', 'orvane'),
    ('FileDescription', 'orvane-tech-preview'),
    ('FileVersion', '0.1.0'),
    ('ProductName', 'orvane-tech-preview'),
    ('ProductVersion', '0.1.0'),
]


class Failed(Exception):
    pass


def expect(cond, what):
    if not cond:
        raise Failed(what)


def expect_eq(actual, wanted, what):
    if actual != wanted:
        raise Failed(f'{what}: got {actual!r}, want {wanted!r}')


# --- PNG -------------------------------------------------------------------

def png_chunks(data):
    expect(data[:8] == b'\x89PNG\r\n\x1a\n', 'PNG signature')
    pos, chunks = 8, []
    while pos < len(data):
        expect(pos + 12 <= len(data), 'PNG chunk runs past the end')
        (length,) = struct.unpack_from('>I', data, pos)
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        (crc,) = struct.unpack_from('>I', data, pos + 8 + length)
        expect(zlib.crc32(kind + body) == crc, f'CRC of the {kind!r} chunk')
        chunks.append((kind.decode('ascii'), body))
        pos += 12 + length
    expect(pos == len(data), 'bytes after the PNG stream')
    return chunks


def png_decode_rgb(data):
    """Width, height and the RGB bytes of an 8-bit colour-type-2 PNG."""
    chunks = png_chunks(data)
    w, h, depth, colour, comp, filt, interlace = struct.unpack('>IIBBBBB', chunks[0][1])
    expect((depth, colour, comp, filt, interlace) == (8, 2, 0, 0, 0), 'PNG is 8-bit RGB, not interlaced')
    raw = zlib.decompress(b''.join(body for kind, body in chunks if kind == 'IDAT'))
    stride, bpp = w * 3, 3
    expect(len(raw) == h * (stride + 1), 'PNG image data size')
    out, prev = bytearray(), bytearray(stride)
    for y in range(h):
        ftype = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = prev[x]
            c = prev[x - bpp] if x >= bpp else 0
            if ftype == 0:
                p = 0
            elif ftype == 1:
                p = a
            elif ftype == 2:
                p = b
            elif ftype == 3:
                p = (a + b) // 2
            elif ftype == 4:
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                p = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
            else:
                raise Failed(f'PNG filter type {ftype}')
            line[x] = (line[x] + p) & 0xFF
        out += line
        prev = line
    return w, h, bytes(out)


# --- the .ico the resources come from ---------------------------------------

def ico_images(path):
    data = open(path, 'rb').read()
    reserved, kind, count = struct.unpack_from('<HHH', data, 0)
    expect((reserved, kind) == (0, 1), f'{path} is an icon file')
    images = []
    for i in range(count):
        w, h, colours, res, planes, bpp, size, offset = struct.unpack_from('<BBBBHHII', data, 6 + 16 * i)
        images.append(((w, h, colours, res, planes, bpp), data[offset:offset + size]))
    return images


def window_icon_rgba(definition_cpp):
    """The default window icon's RGBA bytes from the generated definition."""
    text = open(definition_cpp).read()
    m = re.search(r'kWindowIcon\[(\d+)\]\s*=\s*\{([^}]*)\}', text)
    expect(m, f'no kWindowIcon array in {definition_cpp}')
    values = [int(v) for v in m.group(2).replace('\n', ' ').split(',') if v.strip()]
    expect_eq(len(values), int(m.group(1)), 'kWindowIcon length')
    return bytes(values)


# --- resources --------------------------------------------------------------

def resources(pe):
    """{(type, id): [(language, bytes)]}; names must be numeric ids."""
    out = {}
    for t in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        expect(t.id is not None, f'resource type named {t.name}')
        for r in t.directory.entries:
            expect(r.id is not None, f'resource of type {t.id} named {r.name}')
            for lang in r.directory.entries:
                d = lang.data.struct
                out.setdefault((t.id, r.id), []).append(
                    (lang.id, pe.get_data(d.OffsetToData, d.Size)))
    return out


def parse_block(data, pos):
    """One version-resource block: (end, key, value bytes, value length, type, children start)."""
    length, value_len, vtype = struct.unpack_from('<HHH', data, pos)
    expect(length >= 6 and pos + length <= len(data), f'block at {pos} has length {length}')
    end_key = pos + 6
    while data[end_key:end_key + 2] != b'\0\0':
        end_key += 2
    key = data[pos + 6:end_key].decode('utf-16-le')
    value_start = (end_key + 2 + 3) & ~3
    value_bytes = value_len * 2 if vtype == 1 else value_len  # text values count characters
    value = data[value_start:value_start + value_bytes]
    children = (value_start + value_bytes + 3) & ~3
    return pos + length, key, value, value_len, vtype, children


def children(data, start, end):
    pos = start
    while pos < end:
        block = parse_block(data, pos)
        yield pos, block
        pos = (block[0] + 3) & ~3


def check_version_block(block):
    expect_eq(len(block), 512, 'version block size')
    end, key, value, value_len, vtype, kids = parse_block(block, 0)
    expect_eq((end, key, value_len, vtype), (512, 'VS_VERSION_INFO', 52, 0), 'VS_VERSION_INFO header')
    fixed = struct.unpack('<13I', value)
    wanted = (0xFEEF04BD, 0x00010000, 0x00000001, 0, 0x00000001, 0, 0x3F, 0, 0x00040004, 1, 0, 0, 0)
    names = ('signature', 'structure version', 'file version MS', 'file version LS', 'product version MS',
             'product version LS', 'flags mask', 'flags', 'OS', 'file type', 'file subtype', 'date MS', 'date LS')
    for n, a, w in zip(names, fixed, wanted):
        expect_eq(a, w, f'fixed part {n}')
    top = list(children(block, kids, end))
    expect_eq([b[1] for _, b in top], ['StringFileInfo', 'VarFileInfo'], 'version block children')

    sfi = top[0][1]
    tables = list(children(block, sfi[5], sfi[0]))
    expect_eq([b[1] for _, b in tables], ['000004b0'], 'string tables')
    table = tables[0][1]
    strings = []
    for _, (s_end, s_key, s_value, s_len, s_type, _) in children(block, table[5], table[0]):
        expect_eq(s_type, 1, f'{s_key} is text')
        expect(s_value.endswith(b'\0\0'), f'{s_key} is stored with its terminating zero')
        strings.append((s_key, s_value[:-2].decode('utf-16-le')))
    expect_eq(strings, EXPECTED_STRINGS, 'version strings')

    vfi = top[1][1]
    variables = list(children(block, vfi[5], vfi[0]))
    expect_eq(len(variables), 1, 'VarFileInfo entries')
    v = variables[0][1]
    expect_eq((v[1], v[4], struct.unpack('<HH', v[2])), ('Translation', 0, (0x0000, 0x04B0)), 'Translation')


def check_version_query(pe):
    """What a version-information query sees: the table "000004b0" only."""
    tables = {}
    for fi in pe.FileInfo[0]:
        if fi.Key == b'StringFileInfo':
            for st in fi.StringTable:
                tables[st.LangID.decode()] = {k.decode(): v.decode() for k, v in st.entries.items()}
    expect('040904B0' not in tables and '040904b0' not in tables, 'nothing under 040904B0')
    expect_eq(tables.get('000004b0', {}).get('ProductVersion'), '0.1.0', 'ProductVersion under 000004b0')
    expect_eq(tables['000004b0'].get('FileDescription'), 'orvane-tech-preview', 'FileDescription under 000004b0')
    ffi = pe.VS_FIXEDFILEINFO[0]
    expect_eq((ffi.FileVersionMS, ffi.FileVersionLS, ffi.ProductVersionMS, ffi.ProductVersionLS),
              (1, 0, 1, 0), "fixed versions 0.1.0.0")


# --- the checks -------------------------------------------------------------

# Every header setting the product fixes, compared whole: a flag the linker
# adds on its own counts as much as one that is missing.
HEADER_FIELDS = [
    ('FILE_HEADER', 'Machine', 0x8664, 'machine x86-64'),
    # executable image, large-address aware; no "stripped" flags, not a DLL
    ('FILE_HEADER', 'Characteristics', 0x0002 | 0x0020, 'image characteristics'),
    ('OPTIONAL_HEADER', 'Magic', 0x20B, 'PE32+ magic'),
    ('OPTIONAL_HEADER', 'Subsystem', 2, 'subsystem Windows GUI'),
    ('OPTIONAL_HEADER', 'MajorOperatingSystemVersion', 6, 'OS version major'),
    ('OPTIONAL_HEADER', 'MinorOperatingSystemVersion', 0, 'OS version minor'),
    ('OPTIONAL_HEADER', 'MajorSubsystemVersion', 6, 'subsystem version major'),
    ('OPTIONAL_HEADER', 'MinorSubsystemVersion', 0, 'subsystem version minor'),
    # high-entropy VA, dynamic base, NX compatible, terminal-server aware
    ('OPTIONAL_HEADER', 'DllCharacteristics', 0x0020 | 0x0040 | 0x0100 | 0x8000, 'DLL characteristics'),
    ('OPTIONAL_HEADER', 'SizeOfStackReserve', 1048576, 'stack reserve'),
    ('OPTIONAL_HEADER', 'SizeOfStackCommit', 4096, 'stack commit'),
    ('OPTIONAL_HEADER', 'SizeOfHeapReserve', 1048576, 'heap reserve'),
    ('OPTIONAL_HEADER', 'SizeOfHeapCommit', 4096, 'heap commit'),
    ('OPTIONAL_HEADER', 'CheckSum', 0, 'header checksum'),
]


def check_header(pe):
    for header, field, wanted, what in HEADER_FIELDS:
        expect_eq(hex(getattr(getattr(pe, header), field)), hex(wanted), what)
    reloc = pe.OPTIONAL_HEADER.DATA_DIRECTORY[pefile.DIRECTORY_ENTRY['IMAGE_DIRECTORY_ENTRY_BASERELOC']]
    expect(reloc.Size > 0 and hasattr(pe, 'DIRECTORY_ENTRY_BASERELOC'), 'base relocations present')


def check_no_exports_no_certificate(pe):
    dirs = pe.OPTIONAL_HEADER.DATA_DIRECTORY
    export = dirs[pefile.DIRECTORY_ENTRY['IMAGE_DIRECTORY_ENTRY_EXPORT']]
    security = dirs[pefile.DIRECTORY_ENTRY['IMAGE_DIRECTORY_ENTRY_SECURITY']]
    expect_eq((export.VirtualAddress, export.Size), (0, 0), 'export directory')
    expect(not hasattr(pe, 'DIRECTORY_ENTRY_EXPORT'), 'no exports')
    expect_eq((security.VirtualAddress, security.Size), (0, 0), 'certificate table')


def check_imports(pe):
    imports = {i.dll.decode().lower(): i.imports for i in pe.DIRECTORY_ENTRY_IMPORT}
    comctl = imports.get('comctl32.dll', [])
    named = [imp.name for imp in comctl if imp.name]
    expect(b'TaskDialogIndirect' in named, 'TaskDialogIndirect imported from comctl32 by name')
    # The toolchain's own DLLs must not be needed at run time.
    for dll in imports:
        expect(not re.match(r'lib(stdc\+\+|gcc_s|winpthread)', dll), f'imports the toolchain DLL {dll}')
    # Calls that older systems lack are looked up at run time, never imported.
    late = {b'SetProcessDpiAwarenessContext', b'SetProcessDpiAwareness', b'SetProcessDPIAware',
            b'GetDpiForMonitor', b'GetDpiForWindow', b'AdjustWindowRectExForDpi', b'DwmSetWindowAttribute',
            b'SetThreadDescription', b'RtlGetVersion'}
    for dll, funcs in imports.items():
        for f in funcs:
            expect(f.name not in late, f'{f.name.decode()} is imported from {dll} at load time')


def check_resources(pe, source_dir):
    res = resources(pe)
    wanted = [(RT_ICON, 1), (RT_ICON, 2), (RT_ICON, 3), (RT_ICON, 4), (RT_GROUP_ICON, 32512),
              (RT_VERSION, 1), (RT_MANIFEST, 1)]
    expect_eq(sorted(res), wanted, 'resource list')
    for key, entries in res.items():
        expect_eq([lang for lang, _ in entries], [LANG_EN_US], f'languages of resource {key}')
    return {key: entries[0][1] for key, entries in res.items()}


def check_icons(res, source_dir, definition_cpp):
    group = res[(RT_GROUP_ICON, 32512)]
    expect_eq(len(group), 62, 'icon group size')
    expect_eq(struct.unpack_from('<HHH', group, 0), (0, 1, 4), 'icon group header')
    ico = ico_images(f'{source_dir}/config/icons/icon.ico')
    sizes = [32, 64, 128, 256]
    for n, size in enumerate(sizes, start=1):
        w, h, colours, reserved, planes, bpp, nbytes, icon_id = struct.unpack_from('<BBBBHHIH', group, 6 + 14 * (n - 1))
        side = 0 if size == 256 else size
        expect_eq((w, h, colours, reserved, planes, bpp, icon_id), (side, side, 0, 0, 1, 32, n), f'group entry {n}')
        image = res[(RT_ICON, n)]
        expect_eq(nbytes, len(image), f'group entry {n} byte count')
        expect_eq(image, ico[n - 1][1], f'icon {n} is the .ico image of {size} px')
        chunks = png_chunks(image)
        expect_eq([k for k, _ in chunks], ['IHDR', 'IDAT', 'IEND'], f'icon {n} chunks')
        expect_eq(struct.unpack('>IIBBBBB', chunks[0][1]), (size, size, 8, 2, 0, 0, 0), f'icon {n} IHDR')
        pw, ph, rgb = png_decode_rgb(image)
        expect_eq((pw, ph, len(rgb)), (size, size, size * size * 3), f'icon {n} decodes')

    # The 32 px image shows the default window icon, alpha dropped.
    _, _, rgb = png_decode_rgb(res[(RT_ICON, 1)])
    rgba = window_icon_rgba(definition_cpp)
    expect_eq(len(rgba), 32 * 32 * 4, 'window icon size')
    expect(all(rgba[i] == 255 for i in range(3, len(rgba), 4)), 'window icon opaque throughout')
    window_rgb = bytes(b for i, b in enumerate(rgba) if i % 4 != 3)
    diff = next((i // 3 for i in range(len(rgb)) if rgb[i] != window_rgb[i]), None)
    expect(diff is None, f'32 px icon differs from the window icon at pixel {diff}')


def check_manifest(res, source_dir):
    m = res[(RT_MANIFEST, 1)]
    expect_eq(len(m), 334, 'manifest size')
    expect_eq(m, EXPECTED_MANIFEST, 'manifest bytes')
    expect(b'\n' not in m and b'\r' not in m and not m.startswith(b'\xef\xbb\xbf'), 'one line, no BOM')
    expect_eq(m, open(f'{source_dir}/src/shell/win32/app.manifest', 'rb').read(), 'manifest as committed')


def check_marker(pe):
    sections = [s for s in pe.sections if s.Name.rstrip(b'\0') == b'.instknd']
    expect_eq(len(sections), 1, '.instknd sections')
    s = sections[0]
    flags = s.Characteristics
    wanted = 0x00000040 | 0x40000000 | 0x80000000  # initialised data, read, write
    expect_eq(hex(flags), hex(wanted), '.instknd flags')
    expect_eq(s.Misc_VirtualSize, 16, '.instknd size')
    pointer, length = struct.unpack('<QQ', s.get_data()[:16])
    expect_eq(length, 3, 'marker length')
    base = pe.OPTIONAL_HEADER.ImageBase
    relocated = {e.rva for block in pe.DIRECTORY_ENTRY_BASERELOC for e in block.entries if e.type == 10}
    expect(s.VirtualAddress in relocated, 'marker pointer covered by a DIR64 base relocation')
    target = pointer - base
    home = pe.get_section_by_rva(target)
    expect(home is not None, 'marker points into the image')
    hflags = home.Characteristics
    expect(hflags & 0x40000000 and not hflags & 0x80000000 and not hflags & 0x20000000,
           f'marker text lies in read-only data (section {home.Name.rstrip(bytes(1))})')
    expect_eq(pe.get_data(target, 4), b'NSS\0', 'marker text')


def check_groups(pe, source_dir, definition_cpp):
    """Runs every group on one image: [(name, None or the failure text)]."""
    res = {}
    groups = [
        ('image header', lambda: check_header(pe)),
        ('no exports, no certificate', lambda: check_no_exports_no_certificate(pe)),
        ('imports', lambda: check_imports(pe)),
        ('resources and languages', lambda: res.update(check_resources(pe, source_dir))),
        ('icon group and images', lambda: check_icons(res, source_dir, definition_cpp)),
        ('version block', lambda: check_version_block(res[(RT_VERSION, 1)])),
        ('version query', lambda: check_version_query(pe)),
        ('manifest', lambda: check_manifest(res, source_dir)),
        ('installer-kind marker', lambda: check_marker(pe)),
    ]
    out = []
    for name, check in groups:
        try:
            check()
            out.append((name, None))
        except (Failed, KeyError, IndexError, AttributeError, struct.error, pefile.PEFormatError) as e:
            out.append((name, str(e) or type(e).__name__))
    return out


# --- corrupted copies ---------------------------------------------------------
# Each takes the image and its bytes and damages the copy in one place.

def resource_leaf(pe, rtype):
    """The language entry of the first resource of a type."""
    t = next(t for t in pe.DIRECTORY_ENTRY_RESOURCE.entries if t.id == rtype)
    return t.directory.entries[0].directory.entries[0]


def flip_image_flag(pe, data):
    off = pe.FILE_HEADER.get_field_absolute_offset('Characteristics')
    struct.pack_into('<H', data, off, struct.unpack_from('<H', data, off)[0] ^ 0x0200)


def flip_load_flag(pe, data):
    off = pe.OPTIONAL_HEADER.get_field_absolute_offset('DllCharacteristics')
    struct.pack_into('<H', data, off, struct.unpack_from('<H', data, off)[0] ^ 0x0040)


def manifest_in_german(pe, data):
    leaf = resource_leaf(pe, RT_MANIFEST)
    struct.pack_into('<I', data, leaf.struct.get_field_absolute_offset('Name'), 1031)


def manifest_one_byte_longer(pe, data):
    d = resource_leaf(pe, RT_MANIFEST).data.struct
    struct.pack_into('<I', data, d.get_field_absolute_offset('Size'), d.Size + 1)


def marker_points_elsewhere(pe, data):
    s = next(s for s in pe.sections if s.Name.rstrip(b'\0') == b'.instknd')
    off = s.PointerToRawData
    struct.pack_into('<Q', data, off, struct.unpack_from('<Q', data, off)[0] + 8)


CORRUPTIONS = [
    ('image flag "debug information stripped" flipped', flip_image_flag, 'image header'),
    ('load flag "dynamic base" flipped', flip_load_flag, 'image header'),
    ('manifest language 1031', manifest_in_german, 'resources and languages'),
    ('manifest one byte longer', manifest_one_byte_longer, 'manifest'),
    ('marker pointing 8 bytes further', marker_points_elsewhere, 'installer-kind marker'),
]


def check_corruptions(exe, pe, source_dir, definition_cpp):
    """Every corrupted copy must fail the group that guards what was changed."""
    original = open(exe, 'rb').read()
    failed = 0
    for what, corrupt, group in CORRUPTIONS:
        data = bytearray(original)
        corrupt(pe, data)
        expect(data != original, f'{what}: the copy is unchanged')
        results = dict(check_groups(pefile.PE(data=bytes(data)), source_dir, definition_cpp))
        if results[group] is not None:
            print(f'PASS pe: corrupted copy rejected: {what}: {group}: {results[group]}')
        else:
            failed += 1
            print(f'FAIL pe: corrupted copy accepted: {what} (group {group} passed)')
    return failed


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    exe, source_dir, definition_cpp = sys.argv[1:]
    pe = pefile.PE(exe)
    failed = 0
    for name, error in check_groups(pe, source_dir, definition_cpp):
        if error is None:
            print(f'PASS pe: {name}')
        else:
            failed += 1
            print(f'FAIL pe: {name}: {error}')
    failed += check_corruptions(exe, pe, source_dir, definition_cpp)
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
