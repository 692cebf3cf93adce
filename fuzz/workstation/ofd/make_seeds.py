#!/usr/bin/env python3
"""Writes the seed inputs of the OFD fuzz targets: packages of two pages (text, an invisible text
layer with clips, pictures, outlines, a template page, fonts, colour spaces and a signature whose
value carries a seal package) and their content files.

  make_seeds.py SEEDS_FOLDER
"""
import zipfile, io, sys
import struct, zlib, subprocess, tempfile, os
NS='xmlns:ofd="http://www.ofdspec.org/2016"'
out=sys.argv[1]
page = f'''<?xml version="1.0" encoding="UTF-8"?>
<ofd:Page {NS}><ofd:Area><ofd:PhysicalBox>0 0 210 297</ofd:PhysicalBox></ofd:Area><ofd:Template TemplateID="2" ZOrder="Background"/>
<ofd:Content><ofd:Layer ID="10" Type="Body">
<ofd:TextObject ID="11" Boundary="20 20 100 10" Font="3" Size="5" Weight="700" HScale="0.8"><ofd:FillColor Value="255 0 0" Alpha="200"/>
<ofd:CGTransform CodePosition="0" CodeCount="1" GlyphCount="1"><ofd:Glyphs>12</ofd:Glyphs></ofd:CGTransform>
<ofd:TextCode X="0" Y="5" DeltaX="g 3 5 4">档案数字化</ofd:TextCode><ofd:TextCode X="40" Y="5" DeltaY="5 5">竖排</ofd:TextCode></ofd:TextObject>
<ofd:TextObject ID="12" Boundary="20 40 100 10" Font="3" Size="4" CTM="1 0 0 1 0 0" Fill="false">
<ofd:Clips><ofd:Clip><ofd:Area><ofd:PhysicalBox>0 0 50 10</ofd:PhysicalBox></ofd:Area></ofd:Clip><ofd:Clip><ofd:Path Boundary="0 0 10 10"><ofd:AbbreviatedData>M 0 0 L 10 0 L 10 10 C</ofd:AbbreviatedData></ofd:Path></ofd:Clip></ofd:Clips>
<ofd:TextCode X="0" Y="4">Invisible OCR layer 123</ofd:TextCode></ofd:TextObject>
<ofd:ImageObject ID="13" Boundary="20 60 80 60" CTM="80 0 0 60 0 0" ResourceID="4"/>
<ofd:PathObject ID="14" Boundary="10 150 150 100" LineWidth="0.5" Fill="true" Rule="Even-Odd"><ofd:StrokeColor Value="0 0 255"/><ofd:FillColor Value="0 255 0"/>
<ofd:AbbreviatedData>M 0 0 L 100 0 Q 120 10 130 40 B 140 50 150 60 140 80 A 10 10 0 0 1 100 100 Z M 5 5 L 20 20 C</ofd:AbbreviatedData></ofd:PathObject>
</ofd:Layer></ofd:Content></ofd:Page>'''
tmpl = f'<ofd:Page {NS}><ofd:Content><ofd:Layer ID="20"><ofd:PathObject ID="21" Boundary="0 0 210 20"><ofd:AbbreviatedData>M 0 10 L 210 10</ofd:AbbreviatedData></ofd:PathObject></ofd:Layer></ofd:Content></ofd:Page>'
COLOURS={'teal':(0,128,128),'orange':(255,165,0)}
def png(w,h,c):
    def chunk(t,d): return struct.pack('>I',len(d))+t+d+struct.pack('>I',zlib.crc32(t+d)&0xffffffff)
    row=b'\0'+bytes(COLOURS[c])*w
    return b'\x89PNG\r\n\x1a\n'+chunk(b'IHDR',struct.pack('>IIBBBBB',w,h,8,2,0,0,0))+chunk(b'IDAT',zlib.compress(row*h))+chunk(b'IEND',b'')
def jpg(w,h,c):
    with tempfile.TemporaryDirectory() as d:
        path=os.path.join(d,'x.jpg')
        subprocess.run(['convert','-size',f'{w}x{h}',f'xc:{c}',path],check=True)
        return open(path,'rb').read()
def zipbytes(entries):
    b=io.BytesIO()
    with zipfile.ZipFile(b,'w',zipfile.ZIP_DEFLATED) as z:
        for k,v in entries: z.writestr(k,v)
    return b.getvalue()
def package(pages, sign=True, extra=[]):
    e=[('OFD.xml',f'<?xml version="1.0" encoding="UTF-8"?><ofd:OFD {NS} Version="1.1" DocType="OFD"><ofd:DocBody><ofd:DocInfo><ofd:DocID>seed</ofd:DocID><ofd:Title>种子</ofd:Title><ofd:Author>vorn</ofd:Author><ofd:CreationDate>2024-01-01</ofd:CreationDate></ofd:DocInfo><ofd:DocRoot>Doc_0/Document.xml</ofd:DocRoot>'+('<ofd:Signatures>Doc_0/Signs/Signatures.xml</ofd:Signatures>' if sign else '')+'</ofd:DocBody></ofd:OFD>')]
    pl=''.join(f'<ofd:Page ID="{i+1}" BaseLoc="Pages/Page_{i}/Content.xml"/>' for i in range(len(pages)))
    e.append(('Doc_0/Document.xml',f'<ofd:Document {NS}><ofd:CommonData><ofd:MaxUnitID>99</ofd:MaxUnitID><ofd:PageArea><ofd:PhysicalBox>0 0 210 297</ofd:PhysicalBox></ofd:PageArea><ofd:PublicRes>PublicRes.xml</ofd:PublicRes><ofd:DocumentRes>DocumentRes.xml</ofd:DocumentRes><ofd:TemplatePage ID="2" BaseLoc="Tpls/Tpl_0/Content.xml"/></ofd:CommonData><ofd:Pages>{pl}</ofd:Pages></ofd:Document>'))
    e.append(('Doc_0/PublicRes.xml',f'<ofd:Res {NS} BaseLoc="Res"><ofd:ColorSpaces><ofd:ColorSpace ID="5" Type="RGB"/></ofd:ColorSpaces><ofd:Fonts><ofd:Font ID="3" FontName="宋体" FamilyName="宋体" Charset="GB18030" Bold="true"/></ofd:Fonts></ofd:Res>'))
    e.append(('Doc_0/DocumentRes.xml',f'<ofd:Res {NS} BaseLoc="Res"><ofd:MultiMedias><ofd:MultiMedia ID="4" Type="Image" Format="PNG"><ofd:MediaFile>a.png</ofd:MediaFile><ofd:Width>40</ofd:Width><ofd:Height>30</ofd:Height></ofd:MultiMedia><ofd:MultiMedia ID="6" Type="Image"><ofd:MediaFile>b.jpg</ofd:MediaFile></ofd:MultiMedia></ofd:MultiMedias></ofd:Res>'))
    e.append(('Doc_0/Res/a.png',png(40,30,'teal'))); e.append(('Doc_0/Res/b.jpg',jpg(32,24,'orange')))
    e.append(('Doc_0/Tpls/Tpl_0/Content.xml',tmpl))
    for i,p in enumerate(pages): e.append((f'Doc_0/Pages/Page_{i}/Content.xml',p))
    if sign:
        seal=zipbytes([('OFD.xml',e[0][1].replace('<ofd:Signatures>Doc_0/Signs/Signatures.xml</ofd:Signatures>','')),('Doc_0/Document.xml',e[1][1]),('Doc_0/PublicRes.xml',e[2][1]),('Doc_0/DocumentRes.xml',e[3][1]),('Doc_0/Tpls/Tpl_0/Content.xml',tmpl),('Doc_0/Pages/Page_0/Content.xml',tmpl)])
        octets=b'\x04\x82'+len(seal).to_bytes(2,'big')+seal
        der=b'\x30\x82'+len(octets).to_bytes(2,'big')+octets
        e.append(('Doc_0/Signs/Signatures.xml',f'<ofd:Signatures {NS}><ofd:MaxSignId>1</ofd:MaxSignId><ofd:Signature ID="1" Type="Seal" BaseLoc="Sign_0/Signature.xml"/></ofd:Signatures>'))
        e.append(('Doc_0/Signs/Sign_0/Signature.xml',f'<ofd:Signature {NS}><ofd:SignedInfo><ofd:Provider ProviderName="测试"/><ofd:SignatureMethod>1.2.156.10197.1.501</ofd:SignatureMethod><ofd:SignatureDateTime>20240101000000Z</ofd:SignatureDateTime><ofd:StampAnnot ID="1" PageRef="1" Boundary="120 200 40 40"/></ofd:SignedInfo><ofd:SignedValue>SignedValue.dat</ofd:SignedValue></ofd:Signature>'))
        e.append(('Doc_0/Signs/Sign_0/SignedValue.dat',der))
    return zipbytes(e+extra)
open(out+'/ofdpackage/signed.ofd','wb').write(package([page, tmpl]))
open(out+'/ofdpackage/plain.ofd','wb').write(package([tmpl], sign=False))
open(out+'/ofdpage/content.xml','w').write(page)
open(out+'/ofdpage/template.xml','w').write(tmpl)
