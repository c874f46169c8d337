#!/usr/bin/env python3
"""Generates C++ from a service library definition (.rodl).

One definition drives both ends of the remoting layer: the structures,
arrays and enumerations of a library (the `<Name>_Intf` unit), and later the
server invokers and client proxies of its services. The definition format is
described in docs/remoting.md.

    rodl_gen.py intf LIBRARY.rodl OUT_DIR

writes OUT_DIR/<Library>_Intf.h and OUT_DIR/<Library>_Intf.cpp.
"""

import os
import sys
import xml.etree.ElementTree as ET

# Wire type name (lower case) -> (ROWireType member, C++ type, default value,
# writer, reader, conversion from QVariant for writing by name)
SCALARS = {
    'string': ('String', 'QString', None, 'WriteAnsiString', 'ReadAnsiString', 'ToString'),
    'utf8string': ('Utf8String', 'QString', None, 'WriteUtf8String', 'ReadUtf8String', 'ToString'),
    'widestring': ('WideString', 'QString', None, 'WriteWideString', 'ReadWideString', 'ToString'),
    'xml': ('Xml', 'QString', None, 'WriteXml', 'ReadXml', 'ToString'),
    'integer': ('Integer', 'qint32', '0', 'WriteInteger', 'ReadInteger', 'ToInteger'),
    'int64': ('Int64', 'qint64', '0', 'WriteInt64', 'ReadInt64', 'ToInt64'),
    'double': ('Double', 'double', '0', 'WriteDouble', 'ReadDouble', 'ToDouble'),
    'currency': ('Currency', 'ROCurrency', None, 'WriteCurrency', 'ReadCurrency', 'ToCurrency'),
    'datetime': ('DateTime', 'RODateTime', None, 'WriteDateTime', 'ReadDateTime', 'ToDateTime'),
    'boolean': ('Boolean', 'bool', 'false', 'WriteBoolean', 'ReadBoolean', 'ToBoolean'),
    'variant': ('Variant', 'QVariant', None, 'WriteVariant', 'ReadVariant', None),
    'decimal': ('Decimal', 'RODecimal', None, 'WriteDecimal', 'ReadDecimal', 'ToDecimal'),
    'binary': ('Binary', 'ROBinary', None, 'WriteBinary', 'ReadBinary', 'ToBinary'),
    'guid': ('Guid', 'QUuid', None, 'WriteGuid', 'ReadGuid', 'ToGuid'),
}
SCALAR_NAMES = {k: v[0] for k, v in SCALARS.items()}
SCALAR_NAMES['widestring'] = 'Widestring'
DIRECTIONS = ('In', 'Out', 'InOut', 'Result')


class DefinitionError(Exception):
    pass


class Library:
    """The parsed definition, with every type name resolved (names of types
    are matched without regard to case)."""

    def __init__(self, path):
        self.path = path
        with open(path, 'rb') as f:
            self.document = f.read()
        root = ET.fromstring(self.document)
        if root.tag != 'Library':
            self.fail('the root element must be <Library>')
        self.name = self.required(root, 'Name')
        self.uid = root.get('UID', '')
        self.version = root.get('Version', '')
        self.structs = [self.parse_struct(e) for e in self.section(root, 'Structs', 'Struct')]
        self.enums = [self.parse_enum(e) for e in self.section(root, 'Enums', 'Enum')]
        self.arrays = [self.parse_array(e) for e in self.section(root, 'Arrays', 'Array')]
        self.services = [self.parse_service(e) for e in self.section(root, 'Services', 'Service')]
        self.sinks = [self.parse_sink(e) for e in self.section(root, 'EventSinks', 'EventSink')]
        self.types = {}
        for kind, items in (('struct', self.structs), ('enum', self.enums), ('array', self.arrays)):
            for item in items:
                key = item['name'].lower()
                if key in self.types or key in SCALARS:
                    self.fail(f'type {item["name"]} is defined twice')
                self.types[key] = (kind, item)
        self.resolve()

    def fail(self, message):
        raise DefinitionError(f'{self.path}: {message}')

    def required(self, element, attribute):
        value = element.get(attribute)
        if not value:
            self.fail(f'<{element.tag}> needs the attribute {attribute}')
        return value

    @staticmethod
    def section(root, section, item):
        found = root.find(section)
        return [] if found is None else found.findall(item)

    @staticmethod
    def documentation(element):
        doc = element.find('Documentation')
        return (doc.text or '').strip() if doc is not None else ''

    def parse_struct(self, e):
        return {
            'name': self.required(e, 'Name'),
            'ancestor': e.get('Ancestor'),
            'doc': self.documentation(e),
            'fields': [{'name': self.required(f, 'Name'), 'type': self.required(f, 'DataType')}
                       for f in e.findall('Element')],
        }

    def parse_enum(self, e):
        members = [self.required(v, 'Name') for v in e.findall('EnumValue')]
        if not members:
            self.fail(f'enumeration {e.get("Name")} has no members')
        return {'name': self.required(e, 'Name'), 'members': members}

    def parse_array(self, e):
        return {'name': self.required(e, 'Name'), 'element': self.required(e, 'ElementType')}

    def parse_params(self, owner, elements, flags):
        params = []
        for p in elements:
            flag = p.get('Flag', 'In')
            if flag not in flags:
                self.fail(f'{owner}: parameter {p.get("Name")} has the direction {flag}')
            params.append({'name': self.required(p, 'Name'), 'type': self.required(p, 'DataType'), 'flag': flag})
        results = [p for p in params if p['flag'] == 'Result']
        if len(results) > 1 or (results and params[0] is not results[0]):
            self.fail(f'{owner}: "Result" is declared once, first')
        return params

    def parse_service(self, e):
        name = self.required(e, 'Name')
        interface = e.find('Interface')
        ops = [] if interface is None else interface.findall('Operation')
        return {
            'name': name,
            'uid': e.get('UID', ''),
            'iid': '' if interface is None else interface.get('UID', ''),
            'ancestor': e.get('Ancestor'),
            'abstract': e.get('Abstract') == 'true',
            'operations': [{'name': self.required(o, 'Name'), 'doc': self.documentation(o),
                            'params': self.parse_params(f'{name}.{o.get("Name")}', o.findall('Parameter'),
                                                        DIRECTIONS)}
                           for o in ops],
        }

    def parse_sink(self, e):
        name = self.required(e, 'Name')
        return {
            'name': name,
            'uid': e.get('UID', ''),
            'events': [{'name': self.required(ev, 'Name'),
                        'params': self.parse_params(f'{name}.{ev.get("Name")}', ev.findall('Parameter'), ('In',))}
                       for ev in e.findall('Event')],
        }

    def lookup(self, type_name, where):
        """(kind, canonical name, item): kind is 'scalar', 'struct', 'enum' or 'array'."""
        key = type_name.lower()
        if key in SCALARS:
            return ('scalar', SCALAR_NAMES[key], None)
        if key in self.types:
            kind, item = self.types[key]
            return (kind, item['name'], item)
        self.fail(f'{where}: unknown type {type_name}')

    def resolve(self):
        structs = {s['name']: s for s in self.structs}
        for s in self.structs:
            if s['ancestor']:
                kind, name, _ = self.lookup(s['ancestor'], s['name'])
                if kind != 'struct':
                    self.fail(f'{s["name"]}: the ancestor {name} is not a structure')
                s['ancestor'] = name
            seen = set()
            for f in s['fields']:
                if f['name'].lower() in seen:
                    self.fail(f'{s["name"]}: field {f["name"]} is declared twice')
                seen.add(f['name'].lower())
                f['kind'], f['type'], _ = self.lookup(f['type'], f'{s["name"]}.{f["name"]}')
        for s in self.structs:  # no structure may be its own ancestor
            chain, a = [s['name']], s['ancestor']
            while a:
                if a in chain:
                    self.fail(f'{s["name"]}: its ancestors form a cycle')
                chain.append(a)
                a = structs[a]['ancestor']
        for a in self.arrays:
            a['kind'], a['element'], _ = self.lookup(a['element'], a['name'])
            if a['kind'] not in ('scalar', 'struct'):
                self.fail(f'{a["name"]}: arrays hold values or structures, not {a["element"]}')
        services = {s['name']: s for s in self.services}
        for s in self.services:
            if s['ancestor'] and s['ancestor'] not in services:
                self.fail(f'{s["name"]}: unknown ancestor service {s["ancestor"]}')
            for o in s['operations']:
                for p in o['params']:
                    p['kind'], p['type'], _ = self.lookup(p['type'], f'{s["name"]}.{o["name"]}')
        for sink in self.sinks:
            for ev in sink['events']:
                for p in ev['params']:
                    p['kind'], p['type'], _ = self.lookup(p['type'], f'{sink["name"]}.{ev["name"]}')

    # --- helpers for the emitters ---

    def struct(self, name):
        return next(s for s in self.structs if s['name'] == name)

    def chain(self, s):
        """The structure and its ancestors, root first."""
        out = []
        while s:
            out.insert(0, s)
            s = self.struct(s['ancestor']) if s['ancestor'] else None
        return out

    def sorted_fields(self, s):
        """(owner, field) of every field, by name without regard to case, each
        name once: a field declared again hides the ancestor's. Names compare
        upper-cased, as the Delphi CompareText does."""
        by_name = {}
        for owner in self.chain(s):
            for f in owner['fields']:
                by_name[f['name'].upper()] = (owner, f)
        return [by_name[k] for k in sorted(by_name)]

    def ordered_structs(self):
        """Structures with every ancestor before its descendants, otherwise in
        definition order."""
        done, out = set(), []

        def visit(s):
            if s['name'] in done:
                return
            if s['ancestor']:
                visit(self.struct(s['ancestor']))
            done.add(s['name'])
            out.append(s)

        for s in self.structs:
            visit(s)
        return out


# --- the _Intf unit -------------------------------------------------------

def cpp_type(lib, f):
    kind, t = f['kind'], f['type']
    if kind == 'scalar':
        return SCALARS[t.lower()][1]
    if kind == 'enum':
        return t
    return f'std::unique_ptr<{t}>'


def default_init(lib, f):
    kind, t = f['kind'], f['type']
    if kind == 'scalar':
        d = SCALARS[t.lower()][2]
        return f' = {d}' if d else ''
    if kind == 'enum':
        return f' = {t}::{lib.types[t.lower()][1]["members"][0]}'
    return ''


def field_info(lib, owner, f):
    cls, name, kind, t = owner['name'], f['name'], f['kind'], f['type']
    this_c = f'static_cast<const {cls} &>(o).{name}'
    this_m = f'static_cast<{cls} &>(o).{name}'
    type_ptrs = 'nullptr, nullptr, nullptr'
    if kind == 'scalar':
        wire, _, _, writer, reader, conv = SCALARS[t.lower()]
        get = f'return ROProperty::ToVariant({this_c});'
        set_ = f'{this_m} = v;' if conv is None else f'{this_m} = ROProperty::{conv}(v, "{name}");'
        write = f'w.{writer}({this_c});'
        read = f'{this_m} = r.{reader}();'
    elif kind == 'enum':
        wire = 'Enumeration'
        type_ptrs = f'nullptr, nullptr, &{t}_EnumInfo'
        get = f'return QVariant(int({this_c}));'
        set_ = f'{this_m} = {t}(ROProperty::ToOrdinal(v, {t}_EnumInfo, "{name}"));'
        write = f'w.WriteEnumerated(int({this_c}));'
        read = f'{this_m} = {t}(r.ReadEnumerated({t}_EnumInfo));'
    elif kind == 'struct':
        wire = 'Struct'
        type_ptrs = f'&{t}_Info, nullptr, nullptr'
        get = f'return ROProperty::ObjectToVariant({this_c});'
        set_ = f'ROProperty::AssignObject({this_m}, v, "{name}");'
        write = f'w.WriteStruct({this_c}.get());'
        read = f'{this_m} = r.ReadStruct<{t}>();'
    else:
        wire = 'Array'
        type_ptrs = f'nullptr, &{t}_Info, nullptr'
        get = f'return ROProperty::ObjectToVariant({this_c});'
        set_ = f'ROProperty::AssignObject({this_m}, v, "{name}");'
        write = f'w.WriteArray({this_c}.get());'
        read = f'{this_m} = r.ReadArray<{t}>();'
    return (f'    {{"{name}", ROWireType::{wire}, {type_ptrs},\n'
            f'     [](const TROComplexType &o) -> QVariant {{ {get} }},\n'
            f'     [](TROComplexType &o, const QVariant &v) {{ {set_} }},\n'
            f'     [](const TROComplexType &o, TROBinWriter &w) {{ {write} }},\n'
            f'     [](TROComplexType &o, TROBinReader &r) {{ {read} }}}},\n')


def assign_field(lib, f):
    name, kind, t = f['name'], f['kind'], f['type']
    if kind == 'scalar' and t == 'Binary':
        # The stream's content is copied into this structure's own stream.
        return f'        {name}.Stream() = s->{name}.Bytes();\n'
    if kind == 'struct':
        return (f'        {name}.reset(s->{name} ? static_cast<{t} *>(s->{name}->Clone().release()) : nullptr);\n')
    if kind == 'array':
        return (f'        if (s->{name}) {{\n'
                f'            auto copy = std::make_unique<{t}>();\n'
                f'            copy->Assign(*s->{name});\n'
                f'            {name} = std::move(copy);\n'
                f'        }} else {{\n'
                f'            {name}.reset();\n'
                f'        }}\n')
    return f'        {name} = s->{name};\n'


def structs_with_arrays(lib):
    out = {}
    for a in lib.arrays:
        if a['kind'] == 'struct':
            out.setdefault(a['element'], []).append(a['name'])
    return out


def emit_intf_header(lib):
    n = lib.name
    o = []
    o.append(f'#pragma once\n// Generated by tools/rodl_gen.py from {os.path.basename(lib.path)}: do not edit.\n')
    o.append(f'// Structures, arrays and enumerations of the library {n}.\n\n')
    o.append('#include "TROArray.h"\n#include "TROComplexType.h"\n\n#include <memory>\n\n')
    o.append(f'namespace {n} {{\ninline constexpr char LibraryName[] = "{n}";\n')
    if lib.uid:
        o.append(f'inline constexpr char LibraryUID[] = "{lib.uid}";\n')
    o.append('// The definition document, as served to clients.\nQByteArray Definition();\n}\n\n')
    for e in lib.enums:
        o.append(f'enum class {e["name"]} : int {{ {", ".join(e["members"])} }};\n')
        o.append(f'extern const ROEnumInfo {e["name"]}_EnumInfo;\n')
    if lib.enums:
        o.append('\n')
    for s in lib.structs:
        o.append(f'class {s["name"]};\n')
    for a in lib.arrays:
        o.append(f'class {a["name"]};\n')
    o.append('\n')
    for s in lib.ordered_structs():
        base = s['ancestor'] or 'TROComplexType'
        if s['doc']:
            o.append(f'// {s["doc"]}\n')
        o.append(f'class {s["name"]} : public {base}\n{{\npublic:\n')
        o.append(f'    {s["name"]}();\n    ~{s["name"]}() override;\n')
        o.append('    static const ROStructInfo &StaticTypeInfo();\n')
        o.append('    const ROStructInfo &TypeInfo() const override;\n')
        o.append('    void Assign(const TROComplexType &source) override;\n')
        o.append('    void ReadComplex(TROBinReader &reader) override;\n')
        o.append('    void WriteComplex(TROBinWriter &writer) const override;\n\n')
        for f in s['fields']:
            o.append(f'    {cpp_type(lib, f)} {f["name"]}{default_init(lib, f)};\n')
        o.append('};\n\n')
    for a in lib.arrays:
        if a['kind'] == 'struct':
            base = f'TROStructArray<{a["element"]}>'
        else:
            base = f'TROValueArray<ROWireType::{SCALARS[a["element"].lower()][0]}>'
        o.append(f'class {a["name"]} : public {base}\n{{\npublic:\n'
                 '    static const ROArrayInfo &StaticTypeInfo();\n'
                 '    const ROArrayInfo &TypeInfo() const override { return StaticTypeInfo(); }\n};\n\n')
    arrays_of = structs_with_arrays(lib)
    for s in lib.ordered_structs():
        c = f'{s["name"]}Collection'
        base = f'{s["ancestor"]}Collection' if s['ancestor'] else 'TROCollection'
        t = s['name']
        o.append(f'class {c} : public {base}\n{{\npublic:\n')
        o.append(f'    {c}();\n    // Items of the given class, which must derive from {t}.\n')
        o.append(f'    explicit {c}(const ROStructInfo &itemClass);\n')
        o.append(f'    {t} *Add() {{ return static_cast<{t} *>(AddItem()); }}\n')
        o.append(f'    {t} &Items(int index) const {{ return static_cast<{t} &>(ItemAt(index)); }}\n')
        o.append(f'    void SetItems(int index, const {t} &value) {{ Items(index).Assign(value); }}\n')
        for arr in arrays_of.get(t, []):
            o.append(f'    void LoadFromArray(const {arr} &array) {{ LoadItems(array); }}\n')
            o.append(f'    void SaveToArray({arr} &array) const {{ SaveItems(array); }}\n')
        o.append('};\n\n')
    return ''.join(o)


def emit_intf_source(lib):
    n = lib.name
    o = []
    o.append(f'// Generated by tools/rodl_gen.py from {os.path.basename(lib.path)}: do not edit.\n')
    o.append(f'#include "{n}_Intf.h"\n\n')
    for e in lib.enums:
        members = ', '.join(f'"{m}"' for m in e['members'])
        o.append(f'namespace {{\nconst char *const k{e["name"]}Members[] = {{{members}}};\n}}\n')
        o.append(f'const ROEnumInfo {e["name"]}_EnumInfo = {{"{e["name"]}", k{e["name"]}Members}};\n\n')
    o.append('// Descriptions of every structure and array, constant-initialised.\n')
    for s in lib.structs:
        o.append(f'extern const ROStructInfo {s["name"]}_Info;\n')
    for a in lib.arrays:
        o.append(f'extern const ROArrayInfo {a["name"]}_Info;\n')
    o.append('\n')
    for s in lib.ordered_structs():
        nm = s['name']
        if s['fields']:
            o.append(f'const ROFieldInfo {nm}_Fields[] = {{\n')
            for f in s['fields']:
                o.append(field_info(lib, s, f))
            o.append('};\n')
        sorted_refs = []
        for owner, f in lib.sorted_fields(s):
            idx = owner['fields'].index(f)
            sorted_refs.append(f'&{owner["name"]}_Fields[{idx}]')
        if sorted_refs:
            o.append(f'const ROFieldInfo *const {nm}_SortedFields[] = {{\n    ' + ',\n    '.join(sorted_refs) + '};\n')
        fields = f'{nm}_Fields' if s['fields'] else '{}'
        sorted_ = f'{nm}_SortedFields' if sorted_refs else '{}'
        anc = f'&{s["ancestor"]}_Info' if s['ancestor'] else 'nullptr'
        o.append(f'const ROStructInfo {nm}_Info = {{"{nm}", {anc}, {fields}, {sorted_},\n'
                 f'    []() -> TROComplexType * {{ return new {nm}; }}}};\n\n')
    for a in lib.arrays:
        if a['kind'] == 'struct':
            o.append(f'const ROArrayInfo {a["name"]}_Info = {{"{a["name"]}", ROWireType::Struct, &{a["element"]}_Info, nullptr,\n'
                     f'    []() -> TROArray * {{ return new {a["name"]}; }}}};\n')
        else:
            wire = SCALARS[a['element'].lower()][0]
            o.append(f'const ROArrayInfo {a["name"]}_Info = {{"{a["name"]}", ROWireType::{wire}, nullptr, nullptr,\n'
                     f'    []() -> TROArray * {{ return new {a["name"]}; }}}};\n')
        o.append(f'const ROArrayInfo &{a["name"]}::StaticTypeInfo() {{ return {a["name"]}_Info; }}\n\n')
    for s in lib.ordered_structs():
        nm = s['name']
        base = s['ancestor'] or 'TROComplexType'
        o.append(f'{nm}::{nm}() = default;\n{nm}::~{nm}() = default;\n')
        o.append(f'const ROStructInfo &{nm}::StaticTypeInfo() {{ return {nm}_Info; }}\n')
        o.append(f'const ROStructInfo &{nm}::TypeInfo() const {{ return {nm}_Info; }}\n\n')
        o.append(f'void {nm}::Assign(const TROComplexType &source)\n{{\n    {base}::Assign(source);\n')
        if s['fields']:
            o.append(f'    if (const auto *s = dynamic_cast<const {nm} *>(&source)) {{\n')
            for f in s['fields']:
                o.append(assign_field(lib, f))
            o.append('    }\n')
        o.append('}\n\n')
        for op, rw, cst in (('Read', 'TROBinReader &reader', ''), ('Write', 'TROBinWriter &writer', ' const')):
            arg = rw.split('&')[1]
            o.append(f'void {nm}::{op}Complex({rw}){cst}\n{{\n')
            o.append(f'    if (!{arg}.RecordStrictOrder())\n        return {op}Fields({arg}, {nm}_Info.sortedFields);\n')
            if s['ancestor']:
                o.append(f'    {s["ancestor"]}::{op}Complex({arg});\n')
            o.append(f'    {op}Fields({arg}, {nm}_Info.fields);\n}}\n\n')
        c = f'{nm}Collection'
        if s['ancestor']:
            o.append(f'{c}::{c}() : {s["ancestor"]}Collection({nm}_Info) {{}}\n')
            o.append(f'{c}::{c}(const ROStructInfo &itemClass) : {s["ancestor"]}Collection(CheckItemClass({nm}_Info, itemClass)) {{}}\n\n')
        else:
            o.append(f'{c}::{c}() : TROCollection({nm}_Info) {{}}\n')
            o.append(f'{c}::{c}(const ROStructInfo &itemClass) : TROCollection(CheckItemClass({nm}_Info, itemClass)) {{}}\n\n')
    o.append('namespace {\n// The classes a message can create by name, while the library is loaded.\n')
    o.append('const TROClassRegistration registration(\n    {')
    o.append(', '.join(f'&{s["name"]}_Info' for s in lib.structs))
    o.append('},\n    {')
    o.append(', '.join(f'&{a["name"]}_Info' for a in lib.arrays))
    o.append('});\n\n')
    # Octal escapes: a hex escape would swallow the letters that follow it.
    pieces = [f'\\{b:03o}' if b >= 0x80 or b in (0x22, 0x5c) or b < 0x20 else chr(b) for b in lib.document]
    chunks = [''.join(pieces[i:i + 1000]) for i in range(0, len(pieces), 1000)]
    o.append('const char kDefinition[] =\n' + '\n'.join(f'    "{c}"' for c in chunks) + ';\n} // namespace\n\n')
    o.append(f'QByteArray {n}::Definition()\n{{\n    return QByteArray::fromRawData(kDefinition, sizeof(kDefinition) - 1);\n}}\n')
    return ''.join(o)


def write(path, text):
    with open(path, 'w', encoding='utf-8') as f:
        f.write(text)


def main(argv):
    if len(argv) != 4 or argv[1] != 'intf':
        sys.stderr.write(__doc__)
        return 2
    try:
        lib = Library(argv[2])
    except (DefinitionError, ET.ParseError) as e:
        sys.stderr.write(f'rodl_gen: {e}\n')
        return 1
    os.makedirs(argv[3], exist_ok=True)
    write(os.path.join(argv[3], f'{lib.name}_Intf.h'), emit_intf_header(lib))
    write(os.path.join(argv[3], f'{lib.name}_Intf.cpp'), emit_intf_source(lib))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
