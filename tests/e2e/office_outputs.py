#!/usr/bin/env python3
"""Reads what slidarex wrote for the LibreOffice tests and prints facts for the shell to check.

office_outputs.py flat-xml <file.xml> <out.pptx>   the flat XML package: its root, then its parts
                                                   re-packed as a .pptx; prints "root <name>" and
                                                   one "part <name>" line per part
office_outputs.py page <file.html>                 "title <t>", "img <data:type or scheme> <width>",
                                                   "alt <text>" per picture, "text <line>" per line
                                                   of the page's own text
office_outputs.py mht <file.mht> <folder>          "type <content type>" of the whole, then
                                                   "part <content type>" per part; the page goes to
                                                   <folder>/page.html (pictures resolved by cid: or
                                                   location inlined as data: URIs), "missing <ref>"
                                                   for a reference no part answers
office_outputs.py likeness <a.png> <b.png>         the correlation (-1..1) of the two pictures in
                                                   grey at 160x90; 0 for a blank one
office_outputs.py ink <a.png>                      the share (0..1) of pixels that are not near-white
"""
import base64
import email
import email.policy
import html.parser
import subprocess
import sys
import xml.dom.minidom
import zipfile

PKG = "http://schemas.microsoft.com/office/2006/xmlPackage"


def flat_xml(path, out):
    doc = xml.dom.minidom.parse(path)
    root = doc.documentElement
    print("root", "{%s}%s" % (root.namespaceURI, root.localName))
    types = []
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        for part in root.getElementsByTagNameNS(PKG, "part"):
            name = part.getAttributeNS(PKG, "name")
            types.append((name, part.getAttributeNS(PKG, "contentType")))
            body = [n for n in part.childNodes if n.nodeType == n.ELEMENT_NODE][0]
            if body.localName == "xmlData":
                inner = [n for n in body.childNodes if n.nodeType == n.ELEMENT_NODE][0]
                data = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n' + inner.toxml()).encode()
            else:
                data = base64.b64decode("".join(n.data for n in body.childNodes if n.nodeType == n.TEXT_NODE))
            z.writestr(name.lstrip("/"), data)
            print("part", name)
        overrides = "".join('<Override PartName="%s" ContentType="%s"/>' % t for t in types)
        z.writestr("[Content_Types].xml",
                   '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/'
                   'package/2006/content-types">' + overrides + "</Types>")


class Page(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.title, self.images, self.text, self.where = "", [], [], []

    def handle_starttag(self, tag, attrs):
        self.where.append(tag)
        if tag == "img":
            self.where.pop()
            self.images.append(dict(attrs))

    def handle_endtag(self, tag):
        if self.where and self.where[-1] == tag:
            self.where.pop()

    def handle_data(self, data):
        if "title" in self.where:
            self.title += data
        elif "style" not in self.where and data.strip():
            self.text.append(data.strip())


def page(path):
    with open(path, encoding="utf-8") as f:
        p = Page()
        p.feed(f.read())
    print("title", p.title)
    for image in p.images:
        src = image.get("src", "")
        kind = src.split(";")[0] if src.startswith("data:") else src.split(":")[0]
        print("img", kind, image.get("width"))
    for image in p.images:
        print("alt", image.get("alt", "").replace("\n", " / "))
    for line in p.text:
        print("text", line)


def mht(path, folder):
    with open(path, "rb") as f:
        message = email.message_from_binary_file(f, policy=email.policy.default)
    print("type", message.get_content_type())
    parts = list(message.iter_parts())
    by_ref = {}
    for part in parts:
        print("part", part.get_content_type())
        if part.get("Content-ID"):
            by_ref["cid:" + part["Content-ID"].strip("<>")] = part
        if part.get("Content-Location"):
            by_ref[part["Content-Location"]] = part
    text = parts[0].get_content()
    p = Page()
    p.feed(text)
    for image in p.images:
        ref = image.get("src", "")
        target = by_ref.get(ref)
        if target is None:
            print("missing", ref)
            continue
        uri = "data:%s;base64,%s" % (target.get_content_type(), base64.b64encode(target.get_content()).decode())
        text = text.replace('src="%s"' % ref, 'src="%s"' % uri)
    with open(folder + "/page.html", "w", encoding="utf-8") as f:
        f.write(text)


def grey(path):
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-vf", "scale=160:90,format=gray", "-f", "rawvideo",
                          "-"], check=True, capture_output=True).stdout
    return list(raw)


def likeness(a, b):
    x, y = grey(a), grey(b)
    mx, my = sum(x) / len(x), sum(y) / len(y)
    sxy = sum((p - mx) * (q - my) for p, q in zip(x, y))
    sxx = sum((p - mx) ** 2 for p in x)
    syy = sum((q - my) ** 2 for q in y)
    print("%.3f" % (sxy / (sxx * syy) ** 0.5 if sxx and syy else 0))


def ink(a):
    x = grey(a)
    print("%.4f" % (sum(1 for p in x if p < 200) / len(x)))


if __name__ == "__main__":
    command, args = sys.argv[1], sys.argv[2:]
    {"flat-xml": flat_xml, "page": page, "mht": mht, "likeness": likeness, "ink": ink}[command](*args)
