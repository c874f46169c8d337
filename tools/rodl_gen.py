#!/usr/bin/env python3
"""Generates C++ from a service library definition (.rodl).

One definition drives both ends of the remoting layer, so that they cannot
drift apart. The definition format is described in docs/remoting.md.

    rodl_gen.py all LIBRARY.rodl OUT_DIR

writes into OUT_DIR, for the library <Library>:

- <Library>_Types.h/.cpp: the structures, arrays and enumerations and the
  registration of their classes; <Library>_Definition.cpp: the definition
  document, as served to clients;
- <Library>_Sinks.h/.cpp (when the library has event sinks): the event sink
  interfaces with their server-side writers and client-side invokers;
- per service, <Library>_<Service>_Intf.h/.cpp: the service interface, its
  client proxy and creator; and <Library>_<Service>_Invk.h/.cpp: the
  server's invoker, which reads a request's parameters, calls the
  implementation and writes the answer;
- <Library>_Intf.h and <Library>_Invk.h, which include all of the above.

A file that would not change is left alone, so that a change to one service
compiles again that service's units and what includes them. Files written
for a service that is no longer defined are removed.

    rodl_gen.py files LIBRARY.rodl

lists the names of the files `all` writes, one a line.

A library may use the definitions of other libraries (<Uses>): their
structures, arrays, enumerations and services are named as if they were its
own, but their classes are those generated from the used definition and are
only referenced here, never generated twice.
"""

import os
import re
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
IDENTIFIER = re.compile(r'^[A-Za-z_][A-Za-z0-9_]*$')
# Names that cannot be C++ names as they stand: keywords, and the locals of
# the generated routines. They get an underscore appended in C++; on the wire
# every name stays as the definition spells it.
RESERVED = {
    'alignas', 'alignof', 'and', 'asm', 'auto', 'bool', 'break', 'case', 'catch', 'char', 'class', 'const',
    'constexpr', 'continue', 'default', 'delete', 'do', 'double', 'else', 'enum', 'explicit', 'export',
    'extern', 'false', 'float', 'for', 'friend', 'goto', 'if', 'inline', 'int', 'long', 'mutable',
    'namespace', 'new', 'not', 'nullptr', 'operator', 'or', 'private', 'protected', 'public', 'register',
    'return', 'short', 'signed', 'sizeof', 'static', 'struct', 'switch', 'template', 'this', 'throw', 'true',
    'try', 'typedef', 'typeid', 'typename', 'union', 'unsigned', 'using', 'virtual', 'void', 'volatile',
    'while', 'xor',
    'call', 'intf', 'handler', 'event', 'SenderID', 'Result',
}


# The names of the structures, arrays and enumerations of the library being
# generated and of those it uses: a parameter so named would hide its type in
# the generated routines (PostBill(BillPostInfo BillPostInfo)).
TYPE_NAMES = set()


def ident(name):
    return name + '_' if name in RESERVED or name in TYPE_NAMES else name


class DefinitionError(Exception):
    pass


class Library:
    """The parsed definition, with every type name resolved (names of types
    are matched without regard to case)."""

    def __init__(self, path, loading=None, loaded=None):
        self.path = os.path.abspath(path)
        # Libraries being loaded (to refuse a cycle of uses) and those loaded
        # already (a library used twice is read once).
        loading = loading if loading is not None else []
        loaded = loaded if loaded is not None else {}
        if self.path in loading:
            self.fail('the libraries it uses use it in turn')
        with open(path, 'rb') as f:
            self.document = f.read()
        root = ET.fromstring(self.document)
        if root.tag != 'Library':
            self.fail('the root element must be <Library>')
        self.root = root
        self.name = self.required(root, 'Name')
        self.uid = root.get('UID', '')
        self.version = root.get('Version', '')
        self.uses = []
        for use in self.section(root, 'Uses', 'Use'):
            used_path = os.path.normpath(os.path.join(os.path.dirname(self.path), self.required(use, 'Rodl')))
            if used_path not in loaded:
                try:
                    loaded[used_path] = Library(used_path, loading + [self.path], loaded)
                except OSError as e:
                    self.fail(f'cannot read the used library {used_path}: {e.strerror}')
            used = loaded[used_path]
            if use.get('Name') and use.get('Name') != used.name:
                self.fail(f'{used_path} defines the library {used.name}, not {use.get("Name")}')
            if used.name == self.name:
                self.fail(f'the used library {used_path} has the same name')
            self.uses.append(used)
        self.structs = [self.parse_struct(e) for e in self.section(root, 'Structs', 'Struct')]
        self.enums = [self.parse_enum(e) for e in self.section(root, 'Enums', 'Enum')]
        self.arrays = [self.parse_array(e) for e in self.section(root, 'Arrays', 'Array')]
        self.services = [self.parse_service(e) for e in self.section(root, 'Services', 'Service')]
        self.sinks = [self.parse_sink(e) for e in self.section(root, 'EventSinks', 'EventSink')]
        self.types = {}
        for kind, items in (('struct', self.structs), ('enum', self.enums), ('array', self.arrays)):
            for item in items:
                key = item['name'].lower()
                if key in self.types or key in SCALARS or self.used_lookup(self.used_types, key):
                    self.fail(f'type {item["name"]} is defined twice')
                self.types[key] = (kind, item)
        for s in self.services:
            if self.used_lookup(self.used_services, s['name']):
                self.fail(f'service {s["name"]} is defined twice')
        for sink in self.sinks:
            if self.used_lookup(lambda lib, n: next((k for k in lib.sinks if k['name'].lower() == n.lower()), None),
                                sink['name']):
                self.fail(f'event sink {sink["name"]} is defined twice')
        self.resolve()

    def all_uses(self):
        """Every library this one uses, directly or through another, each
        once, a used library before the libraries that use it."""
        out = []
        for used in self.uses:
            for lib in used.all_uses() + [used]:
                if lib not in out:
                    out.append(lib)
        return out

    def used_lookup(self, find, name):
        """The first item a used library answers for the name; None."""
        for lib in self.all_uses():
            found = find(lib, name)
            if found:
                return found
        return None

    @staticmethod
    def used_types(lib, key):
        return lib.types.get(key.lower())

    @staticmethod
    def used_services(lib, name):
        return next((s for s in lib.services if s['name'] == name), None)

    SECTIONS = (('Services', 'Service'), ('EventSinks', 'EventSink'), ('Structs', 'Struct'), ('Enums', 'Enum'),
                ('Arrays', 'Array'))

    def served_document(self):
        """The definition as served to clients: with used libraries, one
        document holding in each section the used libraries' definitions
        first, then this library's own, under this library's name."""
        if not self.uses:
            return self.document
        root = ET.Element('Library', dict(self.root.attrib))
        for child in self.root:
            if child.tag not in ('Uses',) + tuple(sec for sec, _ in self.SECTIONS):
                root.append(child)
        for section, item in self.SECTIONS:
            items = [e for lib in self.all_uses() + [self] for e in self.section(lib.root, section, item)]
            if items:
                ET.SubElement(root, section).extend(items)
        ET.indent(root, space='  ')
        return ET.tostring(root, encoding='utf-8', xml_declaration=True) + b'\n'

    def is_own(self, item):
        return any(item is own for own in self.structs + self.services + self.arrays + self.enums)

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
        found = self.types.get(key) or self.used_lookup(self.used_types, key)
        if found:
            kind, item = found
            return (kind, item['name'], item)
        self.fail(f'{where}: unknown type {type_name}')

    def check_names(self):
        """Every name becomes a C++ name: letters, digits and underscores."""
        names = [s['name'] for s in self.structs] + [f['name'] for s in self.structs for f in s['fields']]
        names += [e['name'] for e in self.enums] + [m for e in self.enums for m in e['members']]
        names += [a['name'] for a in self.arrays]
        for owner in self.services + self.sinks:
            names.append(owner['name'])
            for o in owner.get('operations', []) + owner.get('events', []):
                names.append(o['name'])
                names += [p['name'] for p in o['params']]
        for n in names:
            if not IDENTIFIER.match(n):
                self.fail(f'"{n}" is not a name: letters, digits and underscores only')
        seen = set()
        for s in self.services:
            ops = set()
            for o in s['operations']:
                if o['name'].lower() in ops:
                    self.fail(f'{s["name"]}: operation {o["name"]} is declared twice')
                ops.add(o['name'].lower())
            for o in s['operations']:
                params = [p['name'].lower() for p in o['params']]
                if len(set(params)) != len(params):
                    self.fail(f'{s["name"]}.{o["name"]}: a parameter is declared twice')
            if s['name'].lower() in seen:
                self.fail(f'service {s["name"]} is defined twice')
            seen.add(s['name'].lower())

    def resolve(self):
        self.check_names()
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
                a = self.struct(a)['ancestor']
        for a in self.arrays:
            a['kind'], a['element'], _ = self.lookup(a['element'], a['name'])
            if a['kind'] not in ('scalar', 'struct'):
                self.fail(f'{a["name"]}: arrays hold values or structures, not {a["element"]}')
        for s in self.services:
            if s['ancestor'] and not self.find_service(s['ancestor']):
                self.fail(f'{s["name"]}: unknown ancestor service {s["ancestor"]}')
        for s in self.services:
            chain, a = [s['name']], s['ancestor']
            while a:
                if a in chain:
                    self.fail(f'{s["name"]}: its ancestors form a cycle')
                chain.append(a)
                a = self.service(a)['ancestor']
            # Operations are found without regard to case along the chain.
            names = {}
            for owner in self.service_chain(s):
                for o in owner['operations']:
                    key = o['name'].lower()
                    if key in names and names[key] != owner['name']:
                        self.fail(f'{s["name"]}: operation {o["name"]} of {owner["name"]} '
                                  f'is already declared by {names[key]}')
                    names[key] = owner['name']
            for o in s['operations']:
                for p in o['params']:
                    p['kind'], p['type'], _ = self.lookup(p['type'], f'{s["name"]}.{o["name"]}')
        for sink in self.sinks:
            for ev in sink['events']:
                for p in ev['params']:
                    p['kind'], p['type'], _ = self.lookup(p['type'], f'{sink["name"]}.{ev["name"]}')

    # --- helpers for the emitters ---

    def struct(self, name):
        """A structure of this library or of one it uses."""
        return self.lookup(name, name)[2]

    def find_service(self, name):
        return next((s for s in self.services if s['name'] == name), None) or \
            self.used_lookup(self.used_services, name)

    def service(self, name):
        """A service of this library or of one it uses."""
        return self.find_service(name)

    def service_chain(self, s):
        """The service and its ancestors, root first."""
        return self.ancestry(s, self.service)

    def chain(self, s):
        """The structure and its ancestors, root first."""
        return self.ancestry(s, self.struct)

    @staticmethod
    def ancestry(item, find):
        out = []
        while item:
            out.insert(0, item)
            item = find(item['ancestor']) if item['ancestor'] else None
        return out

    def ancestors_first(self, items, find):
        """The items with every ancestor before its descendants, otherwise in
        definition order. Ancestors of a used library are left out: they are
        that library's."""
        done, out = set(), []

        def visit(item):
            if item['name'] in done or not self.is_own(item):
                return
            if item['ancestor']:
                visit(find(item['ancestor']))
            done.add(item['name'])
            out.append(item)

        for item in items:
            visit(item)
        return out

    def ordered_services(self):
        return self.ancestors_first(self.services, self.service)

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
        return self.ancestors_first(self.structs, self.struct)


# --- the _Types unit: structures, arrays, enumerations -----------------------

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
        return f' = {t}::{lib.lookup(t, t)[2]["members"][0]}'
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


def generated_by(lib):
    return f'// Generated by tools/rodl_gen.py from {os.path.basename(lib.path)}: do not edit.\n'


def emit_types_header(lib):
    n = lib.name
    o = []
    o.append(f'#pragma once\n{generated_by(lib)}')
    o.append(f'// Structures, arrays and enumerations of the library {n}.\n\n')
    o.append('#include "TROArray.h"\n#include "TROComplexType.h"\n')
    for used in lib.uses:
        o.append(f'#include "{used.name}_Types.h"\n')
    o.append('\n#include <memory>\n\n')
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
    # Descriptions of the classes, which libraries that use this one refer to.
    for s in lib.structs:
        o.append(f'extern const ROStructInfo {s["name"]}_Info;\n')
        if s['fields']:
            o.append(f'extern const ROFieldInfo {s["name"]}_Fields[];\n')
    for a in lib.arrays:
        o.append(f'extern const ROArrayInfo {a["name"]}_Info;\n')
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
                 '    const ROArrayInfo &TypeInfo() const override;\n};\n\n')
    arrays_of = structs_with_arrays(lib)
    for s in lib.ordered_structs():
        c = f'{s["name"]}Collection'
        base = f'{s["ancestor"]}Collection' if s['ancestor'] else 'TROCollection'
        t = s['name']
        o.append(f'class {c} : public {base}\n{{\npublic:\n')
        o.append(f'    {c}();\n    // Items of the given class, which must derive from {t}.\n')
        o.append(f'    explicit {c}(const ROStructInfo &itemClass);\n')
        o.append(f'    {t} *Add();\n')
        o.append(f'    {t} &Items(int index) const;\n')
        o.append(f'    void SetItems(int index, const {t} &value);\n')
        for arr in arrays_of.get(t, []):
            o.append(f'    void LoadFromArray(const {arr} &array);\n')
            o.append(f'    void SaveToArray({arr} &array) const;\n')
        o.append('};\n\n')
    return ''.join(o)


def emit_types_source(lib):
    n = lib.name
    o = []
    arrays_of = structs_with_arrays(lib)
    o.append(generated_by(lib))
    o.append(f'#include "{n}_Types.h"\n\n')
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
        o.append(f'const ROArrayInfo &{a["name"]}::StaticTypeInfo() {{ return {a["name"]}_Info; }}\n')
        o.append(f'const ROArrayInfo &{a["name"]}::TypeInfo() const {{ return {a["name"]}_Info; }}\n\n')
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
        o.append(f'{nm} *{c}::Add() {{ return static_cast<{nm} *>(AddItem()); }}\n')
        o.append(f'{nm} &{c}::Items(int index) const {{ return static_cast<{nm} &>(ItemAt(index)); }}\n')
        o.append(f'void {c}::SetItems(int index, const {nm} &value) {{ Items(index).Assign(value); }}\n')
        for arr in arrays_of.get(nm, []):
            o.append(f'void {c}::LoadFromArray(const {arr} &array) {{ LoadItems(array); }}\n')
            o.append(f'void {c}::SaveToArray({arr} &array) const {{ SaveItems(array); }}\n')
        o.append('\n')
    o.append('namespace {\n// The classes a message can create by name, while the library is loaded.\n')
    o.append(f'const TROClassRegistration k{n}Registration(\n    {{')
    o.append(', '.join(f'&{s["name"]}_Info' for s in lib.structs))
    o.append('},\n    {')
    o.append(', '.join(f'&{a["name"]}_Info' for a in lib.arrays))
    o.append('});\n} // namespace\n')
    return ''.join(o)


def emit_definition_source(lib):
    """The definition document in a unit of its own: it changes with every
    change to the definition, the structures' code does not."""
    n = lib.name
    o = [generated_by(lib), f'#include "{n}_Types.h"\n\n']
    # Octal escapes: a hex escape would swallow the letters that follow it.
    pieces = [f'\\{b:03o}' if b >= 0x80 or b in (0x22, 0x5c) or b < 0x20 else chr(b) for b in lib.served_document()]
    chunks = [''.join(pieces[i:i + 1000]) for i in range(0, len(pieces), 1000)]
    o.append(f'namespace {{\nconst char k{n}Definition[] =\n' + '\n'.join(f'    "{c}"' for c in chunks) + ';\n} // namespace\n\n')
    o.append(f'QByteArray {n}::Definition()\n{{\n    return QByteArray::fromRawData(k{n}Definition, sizeof(k{n}Definition) - 1);\n}}\n')
    return ''.join(o)



# --- services and event sinks: shared helpers ---------------------------------

BY_VALUE = {'qint32', 'qint64', 'double', 'bool', 'ROCurrency', 'RODateTime'}


def value_type(p):
    """The C++ type that holds a parameter's value."""
    kind, t = p['kind'], p['type']
    if kind == 'scalar':
        return SCALARS[t.lower()][1]
    if kind == 'enum':
        return t
    return f'std::unique_ptr<{t}>'


def param_decl(p):
    """The parameter as a method declares it: In by value or as a pointer
    the callee does not own, Out and InOut as references the callee sets."""
    name, kind = ident(p['name']), p['kind']
    if p['flag'] == 'In':
        if kind in ('struct', 'array'):
            return f'const {p["type"]} *{name}'
        c = value_type(p)
        if kind == 'enum' or c in BY_VALUE:
            return f'{c} {name}'
        return f'const {c} &{name}'
    return f'{value_type(p)} &{name}'


def result_param(op):
    return next((p for p in op['params'] if p['flag'] == 'Result'), None)


def method_signature(op, cls=None, extra_first=None):
    r = result_param(op)
    ret = value_type(r) if r else 'void'
    params = [param_decl(p) for p in op['params'] if p['flag'] != 'Result']
    if extra_first:
        params.insert(0, extra_first)
    name = f'{cls}::{op["name"]}' if cls else op['name']
    return f'{ret} {name}({", ".join(params)})'


def read_value(p, source):
    """An expression that reads the parameter's value from a message."""
    kind, t = p['kind'], p['type']
    read = f'{source}.Read(u"{p["name"]}")'
    if kind == 'scalar':
        return f'{read}.{SCALARS[t.lower()][4]}()'
    if kind == 'enum':
        return f'{t}({read}.ReadEnumerated({t}_EnumInfo))'
    if kind == 'struct':
        return f'{read}.ReadStruct<{t}>()'
    return f'{read}.ReadArray<{t}>()'


def write_value(p, target, value, owned):
    """A statement that writes the value; `owned`: the value is a
    unique_ptr rather than a plain pointer."""
    kind, t = p['kind'], p['type']
    write = f'{target}.Write(u"{p["name"]}")'
    if kind == 'scalar':
        return f'{write}.{SCALARS[t.lower()][3]}({value});'
    if kind == 'enum':
        return f'{write}.WriteEnumerated(int({value}));'
    ptr = f'{value}.get()' if owned else value
    return f'{write}.{"WriteStruct" if kind == "struct" else "WriteArray"}({ptr});'


def cpp_string(text):
    return '"' + text.replace('\\', '\\\\').replace('"', '\\"') + '"'


def uuid_function(cls, uid):
    body = (f'    static const QUuid id = QUuid::fromString(QLatin1StringView({cpp_string(uid)}));\n    return id;\n'
            if uid else '    return QUuid();\n')
    return f'QUuid {cls}::IID()\n{{\n{body}}}\n\n'



# --- one service: interface, proxy and creator (<Library>_<Service>_Intf) -----

def service_library(lib, name):
    """The library that defines the service: this one or one it uses."""
    if any(s['name'] == name for s in lib.services):
        return lib
    return next(used for used in lib.all_uses() if any(s['name'] == name for s in used.services))


def service_unit(lib, name, part):
    """The generated unit of a service of this library or of one it uses."""
    return f'{service_library(lib, name).name}_{name}_{part}'


def service_header_start(lib, s, comment, first, part, runtime):
    """A service header's first lines: what it is, then its includes: the
    unit it builds on, the same part of the ancestor service, the runtime."""
    o = [f'#pragma once\n{generated_by(lib)}', comment, f'\n#include "{first}"\n']
    if s['ancestor']:
        o.append(f'#include "{service_unit(lib, s["ancestor"], part)}.h"\n')
    o.append(f'#include "{runtime}"\n\n')
    return o


def emit_service_intf_header(lib, s):
    n, sn = lib.name, s['name']
    o = service_header_start(lib, s, f'// The service {sn} of the library {n}: its interface, the client\'s proxy\n'
                                     '// and the creator of proxies.\n', f'{n}_Types.h', 'Intf', 'TROProxy.h')
    base = f' : public virtual I{s["ancestor"]}' if s['ancestor'] else ''
    o.append(f'// The operations {sn} adds to its ancestors. An implementation\n'
             '// overrides those it serves; the others answer that they are not\n'
             '// implemented.\n')
    o.append(f'class I{sn}{base}\n{{\npublic:\n    static QUuid IID();\n')
    if not s['ancestor']:
        o.append(f'    virtual ~I{sn}();\n')
    for op in s['operations']:
        if op['doc']:
            o.append(f'    // {op["doc"]}\n')
        o.append(f'    virtual {method_signature(op)};\n')
    o.append('};\n\n')
    proxy_base = f'T{s["ancestor"]}_Proxy' if s['ancestor'] else 'TROProxy'
    o.append(f'class T{sn}_Proxy : public {proxy_base}, public virtual I{sn}\n{{\npublic:\n')
    o.append(f'    T{sn}_Proxy(std::shared_ptr<TROBinMessage> message, std::shared_ptr<TROTransportChannel> channel);\n')
    for op in s['operations']:
        o.append(f'    {method_signature(op)} override;\n')
    o.append('\nprotected:\n')
    o.append(f'    T{sn}_Proxy(std::shared_ptr<TROBinMessage> message, std::shared_ptr<TROTransportChannel> channel,\n'
             f'        const char *library, const char *interfaceName);\n}};\n')
    if not s['abstract']:
        o.append(f'\nclass Co{sn}\n{{\npublic:\n'
                 f'    static std::shared_ptr<I{sn}> Create(std::shared_ptr<TROBinMessage> message,\n'
                 f'                                    std::shared_ptr<TROTransportChannel> channel);\n}};\n')
    return ''.join(o)


def emit_proxy_method(lib, s, op):
    cls = f'T{s["name"]}_Proxy'
    o = [f'{method_signature(op, cls)}\n{{\n']
    r = result_param(op)
    outs = [p for p in op['params'] if p['flag'] in ('Out', 'InOut')]
    for p in op['params']:
        if p['flag'] != 'Out':
            continue
        # What will receive an object starts empty, and so does a text.
        if p['kind'] in ('struct', 'array'):
            o.append(f'    {ident(p["name"])}.reset();\n')
        elif p['kind'] == 'scalar' and p['type'] == 'Binary':
            o.append(f'    {ident(p["name"])}.SetNil();\n')
        elif p['kind'] == 'scalar' and value_type(p) == 'QString':
            o.append(f'    {ident(p["name"])}.clear();\n')
    o.append(f'    TROProxyCall call(*this, "{op["name"]}");\n')
    for p in op['params']:
        if p['flag'] in ('In', 'InOut'):
            o.append(f'    {write_value(p, "call", ident(p["name"]), p["flag"] == "InOut")}\n')
    o.append('    call.Dispatch();\n')
    if r:
        o.append(f'    {value_type(r)} Result = {read_value(r, "call")};\n')
    for p in outs:
        o.append(f'    {ident(p["name"])} = {read_value(p, "call")};\n')
    o.append('    call.EndOfResponse();\n')
    if r:
        o.append('    return Result;\n')
    o.append('}\n\n')
    return ''.join(o)


def emit_service_intf_source(lib, s):
    n, sn = lib.name, s['name']
    o = [generated_by(lib), f'#include "{n}_{sn}_Intf.h"\n\n']
    o.append(uuid_function(f'I{sn}', s['iid']))
    if not s['ancestor']:
        o.append(f'I{sn}::~I{sn}() = default;\n\n')
    for op in s['operations']:
        o.append(f'{method_signature(op, "I" + sn)}\n{{\n    RONotImplemented("{sn}", "{op["name"]}");\n}}\n\n')
    cls = f'T{sn}_Proxy'
    base = f'T{s["ancestor"]}_Proxy' if s['ancestor'] else 'TROProxy'
    o.append(f'{cls}::{cls}(std::shared_ptr<TROBinMessage> message, std::shared_ptr<TROTransportChannel> channel)\n'
             f'    : {cls}(std::move(message), std::move(channel), {n}::LibraryName, "{sn}")\n{{\n}}\n\n')
    o.append(f'{cls}::{cls}(std::shared_ptr<TROBinMessage> message, std::shared_ptr<TROTransportChannel> channel,\n'
             f'    const char *library, const char *interfaceName)\n'
             f'    : {base}(std::move(message), std::move(channel), library, interfaceName)\n{{\n}}\n\n')
    for op in s['operations']:
        o.append(emit_proxy_method(lib, s, op))
    if not s['abstract']:
        o.append(f'std::shared_ptr<I{sn}> Co{sn}::Create(std::shared_ptr<TROBinMessage> message,\n'
                 f'                                    std::shared_ptr<TROTransportChannel> channel)\n{{\n'
                 f'    return std::make_shared<{cls}>(std::move(message), std::move(channel));\n}}\n')
        if s['iid']:
            o.append('\nnamespace {\n// The proxy class by interface id, while the library is loaded.\n')
            o.append(f'const TROProxyRegistration k{sn}ProxyRegistration({{\n'
                     f'    {{{cpp_string(s["iid"])}, &ROCreateProxy<{cls}>}}}});\n}} // namespace\n')
    return ''.join(o)


# --- event sinks (<Library>_Sinks) --------------------------------------------

def emit_sinks_header(lib):
    n = lib.name
    o = [f'#pragma once\n{generated_by(lib)}',
         f'// The event sinks of the library {n}: interfaces, writers and invokers.\n\n',
         f'#include "{n}_Types.h"\n#include "ROEventSink.h"\n#include "TROEventWriter.h"\n']
    for sink in lib.sinks:
        sn = sink['name']
        o.append(f'\n// What an object that receives the events of {sn} implements.\n')
        o.append(f'class I{sn} : public virtual IROEventSink\n{{\npublic:\n    static QUuid IID();\n')
        for ev in sink['events']:
            o.append(f'    virtual {method_signature(ev)} = 0;\n')
        o.append('};\n\n')
        o.append(f'// Raises the events of {sn} on the server, for the sessions it targets;\n'
                 '// the first argument is the session id of the sender.\n')
        o.append(f'class T{sn}_Writer : public TROEventWriter\n{{\npublic:\n'
                 '    using TROEventWriter::TROEventWriter;\n    static QUuid IID();\n')
        for ev in sink['events']:
            o.append(f'    {method_signature(ev, extra_first="const QUuid &SenderID")};\n')
        o.append('};\n\n')
        o.append(f'// Hands an event of {sn} that a client received to the receiving object.\n')
        o.append(f'class T{sn}_Invoker\n{{\npublic:\n    static const ROSinkInfo &SinkInfo();\n')
        for ev in sink['events']:
            o.append(f'    static void Invoke_{ev["name"]}(IROEventSink &handler, TROBinMessage &event);\n')
        o.append('};\n')
    return ''.join(o)


def emit_sinks_source(lib):
    n = lib.name
    o = [generated_by(lib), f'#include "{n}_Sinks.h"\n\n#include "TROBinMessage.h"\n\n']
    for sink in lib.sinks:
        sn = sink['name']
        o.append(uuid_function(f'I{sn}', sink['uid']))
        o.append(f'QUuid T{sn}_Writer::IID()\n{{\n    return I{sn}::IID();\n}}\n\n')
        for ev in sink['events']:
            o.append(f'{method_signature(ev, f"T{sn}_Writer", "const QUuid &SenderID")}\n{{\n')
            o.append('    TROBinMessage event;\n')
            o.append(f'    event.InitializeEventMessage(QString::fromLatin1({n}::LibraryName), QStringLiteral("{sn}"),\n'
                     f'                                 QStringLiteral("{ev["name"]}"));\n')
            for p in ev['params']:
                o.append(f'    {write_value(p, "event", ident(p["name"]), False)}\n')
            o.append('    StoreEvent(SenderID, event);\n}\n\n')
        for ev in sink['events']:
            o.append(f'void T{sn}_Invoker::Invoke_{ev["name"]}(IROEventSink &handler, TROBinMessage &event)\n{{\n')
            args = []
            for p in ev['params']:
                o.append(f'    const {value_type(p)} {ident(p["name"])} = {read_value(p, "event")};\n')
                args.append(f'{ident(p["name"])}.get()' if p['kind'] in ('struct', 'array') else ident(p['name']))
            o.append(f'    ROSinkCast<I{sn}>(handler, I{sn}::IID(), "I{sn}").{ev["name"]}({", ".join(args)});\n}}\n\n')
        o.append('namespace {\n')
        if sink['events']:
            o.append(f'const ROEventInfo k{sn}Events[] = {{\n')
            for ev in sink['events']:
                o.append(f'    {{"{ev["name"]}", &T{sn}_Invoker::Invoke_{ev["name"]}}},\n')
            o.append('};\n')
        events = f'k{sn}Events' if sink['events'] else '{}'
        o.append(f'const ROSinkInfo k{sn}Info = {{{n}::LibraryName, "{sn}", {cpp_string(sink["uid"])}, {events}}};\n')
        o.append('} // namespace\n\n')
        o.append(f'const ROSinkInfo &T{sn}_Invoker::SinkInfo()\n{{\n    return k{sn}Info;\n}}\n\n')
    o.append('namespace {\n// The sink invokers by sink name, while the library is loaded.\n')
    o.append(f'const TROEventSinkRegistration k{n}SinkRegistration({{')
    o.append(', '.join(f'&k{sink["name"]}Info' for sink in lib.sinks))
    o.append('});\n} // namespace\n')
    return ''.join(o)


# --- one service's invoker (<Library>_<Service>_Invk) -----------------------------

def emit_service_invk_header(lib, s):
    n, sn = lib.name, s['name']
    o = service_header_start(lib, s, f'// The server\'s invoker of the service {sn}: it reads a request\'s\n'
                                     '// parameters, calls the implementation through the service interface and\n'
                                     '// writes the answer. A class factory serves the service with it.\n',
                             f'{n}_{sn}_Intf.h', 'Invk', 'TROService.h')
    base = f' : public T{s["ancestor"]}_Invoker' if s['ancestor'] else ''
    o.append(f'class T{sn}_Invoker{base}\n{{\npublic:\n')
    o.append('    // Every operation of the interface, the ancestors\' first.\n')
    o.append('    static const ROServiceInfo &ServiceInfo();\n')
    for op in s['operations']:
        o.append(f'    static void Invoke_{op["name"]}(TROInvocation &call);\n')
    o.append('};\n')
    return ''.join(o)


def emit_invoke(lib, s, op):
    sn = s['name']
    o = [f'void T{sn}_Invoker::Invoke_{op["name"]}(TROInvocation &call)\n{{\n']
    o.append(f'    I{sn} &intf = call.Instance<I{sn}>("I{sn}");\n')
    args = []
    for p in op['params']:
        name = ident(p['name'])
        if p['flag'] == 'Result':
            continue
        if p['flag'] == 'In':
            o.append(f'    const {value_type(p)} {name} = {read_value(p, "call.Request")};\n')
            args.append(f'{name}.get()' if p['kind'] in ('struct', 'array') else name)
        elif p['flag'] == 'InOut':
            o.append(f'    {value_type(p)} {name} = {read_value(p, "call.Request")};\n')
            args.append(name)
        else:
            init = '' if p['kind'] in ('struct', 'array') else '{}'
            o.append(f'    {value_type(p)} {name}{init};\n')
            args.append(name)
    o.append('    call.EndOfRequest();\n')
    r = result_param(op)
    invoke = f'intf.{op["name"]}({", ".join(args)})'
    o.append(f'    {"const " + value_type(r) + " Result = " if r else ""}{invoke};\n')
    o.append(f'    call.InitializeResponse("{op["name"]}");\n')
    if r:
        o.append(f'    {write_value(r, "call.Response", "Result", True)}\n')
    for p in op['params']:
        if p['flag'] in ('Out', 'InOut'):
            o.append(f'    {write_value(p, "call.Response", ident(p["name"]), True)}\n')
    o.append('}\n\n')
    return ''.join(o)


def emit_service_invk_source(lib, s):
    n, sn = lib.name, s['name']
    o = [generated_by(lib), f'#include "{n}_{sn}_Invk.h"\n\n']
    for op in s['operations']:
        o.append(emit_invoke(lib, s, op))
    ops = [(owner, op) for owner in lib.service_chain(s) for op in owner['operations']]
    o.append('namespace {\n')
    if ops:
        o.append(f'const ROOperationInfo k{sn}Operations[] = {{\n')
        for owner, op in ops:
            o.append(f'    {{"{op["name"]}", &T{owner["name"]}_Invoker::Invoke_{op["name"]}}},\n')
        o.append('};\n')
    table = f'k{sn}Operations' if ops else '{}'
    o.append(f'const ROServiceInfo k{sn}Service = {{{n}::LibraryName, "{sn}", {table}}};\n')
    o.append('} // namespace\n\n')
    o.append(f'const ROServiceInfo &T{sn}_Invoker::ServiceInfo()\n{{\n    return k{sn}Service;\n}}\n')
    return ''.join(o)


# --- the headers that gather a library's units ------------------------------------

def emit_umbrella(lib, comment, headers):
    return ''.join([f'#pragma once\n{generated_by(lib)}', comment, '\n'] + [f'#include "{h}"\n' for h in headers])


def emit_intf_header(lib):
    n = lib.name
    headers = [f'{used.name}_Intf.h' for used in lib.uses] + [f'{n}_Types.h']
    headers += [f'{n}_Sinks.h'] if lib.sinks else []
    headers += [f'{n}_{s["name"]}_Intf.h' for s in lib.ordered_services()]
    return emit_umbrella(lib, f'// Everything the library {n} declares: structures, arrays, enumerations,\n'
                              '// event sinks, and the interface, proxy and creator of every service, with\n'
                              '// those of the libraries it uses. A unit that needs one service only\n'
                              f'// includes {n}_<Service>_Intf.h, and is compiled again only when that\n'
                              '// service or the structures change.\n', headers)


def emit_invk_header(lib):
    n = lib.name
    headers = [f'{n}_Intf.h'] + [f'{used.name}_Invk.h' for used in lib.uses]
    headers += [f'{n}_{s["name"]}_Invk.h' for s in lib.ordered_services()]
    return emit_umbrella(lib, f'// The server\'s invokers of the services of {n} and of the libraries it\n'
                              f'// uses. A service\'s implementation includes {n}_<Service>_Invk.h only.\n', headers)


# --- the files -------------------------------------------------------------------

def units(lib):
    """Every generated file, by name, with what writes it."""
    n = lib.name
    out = [(f'{n}_Intf.h', emit_intf_header), (f'{n}_Invk.h', emit_invk_header),
           (f'{n}_Types.h', emit_types_header), (f'{n}_Types.cpp', emit_types_source),
           (f'{n}_Definition.cpp', emit_definition_source)]
    if lib.sinks:
        out += [(f'{n}_Sinks.h', emit_sinks_header), (f'{n}_Sinks.cpp', emit_sinks_source)]
    for s in lib.ordered_services():
        for part, header, source in (('Intf', emit_service_intf_header, emit_service_intf_source),
                                     ('Invk', emit_service_invk_header, emit_service_invk_source)):
            out.append((f'{n}_{s["name"]}_{part}.h', lambda lib, s=s, emit=header: emit(lib, s)))
            out.append((f'{n}_{s["name"]}_{part}.cpp', lambda lib, s=s, emit=source: emit(lib, s)))
    return out


def write(path, text):
    """Writes the file unless it already holds the text: an unchanged file
    keeps its time, so the build compiles again only what changed."""
    try:
        with open(path, 'r', encoding='utf-8') as f:
            if f.read() == text:
                return
    except OSError:
        pass
    with open(path, 'w', encoding='utf-8') as f:
        f.write(text)


def main(argv):
    if len(argv) < 3 or argv[1] not in ('files', 'all') or len(argv) != (3 if argv[1] == 'files' else 4):
        sys.stderr.write(__doc__)
        return 2
    try:
        lib = Library(argv[2])
    except (DefinitionError, ET.ParseError) as e:
        sys.stderr.write(f'rodl_gen: {e}\n')
        return 1
    TYPE_NAMES.update(item['name'] for used in lib.all_uses() + [lib]
                      for item in used.structs + used.arrays + used.enums)
    if argv[1] == 'files':
        sys.stdout.write(''.join(f'{name}\n' for name, _ in units(lib)))
        return 0
    out_dir = argv[3]
    os.makedirs(out_dir, exist_ok=True)
    # The files an earlier run wrote for a service that is gone are removed,
    # so that nothing can include them by mistake.
    manifest = os.path.join(out_dir, f'{lib.name}.generated')
    names = [name for name, _ in units(lib)]
    try:
        with open(manifest, encoding='utf-8') as f:
            for old in f.read().split():
                if old not in names and os.path.exists(os.path.join(out_dir, old)):
                    os.remove(os.path.join(out_dir, old))
    except OSError:
        pass
    for name, emit in units(lib):
        write(os.path.join(out_dir, name), emit(lib))
    write(manifest, ''.join(f'{name}\n' for name in names))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
