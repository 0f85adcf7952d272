#!/usr/bin/python3
# Office bridge of kmzaradadizu: starts one hidden LibreOffice and runs spreadsheet and
# word-processor operations on it, one JSON request per line on stdin, one JSON reply per
# line on stdout. The program keeps this process for its whole session, so only the first
# export pays for starting the office suite. Ends (and ends LibreOffice) at end of input.
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

import uno
from com.sun.star.beans import PropertyValue
from com.sun.star.connection import NoConnectException

EXCEL_FILTER = "MS Excel 97"
WORD_FILTER = "MS Word 97"


def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


def url(path):
    return uno.systemPathToFileUrl(os.path.abspath(path))


def points_to_mm100(pt):
    return int(round(pt * 2540.0 / 72.0))


class OfficeError(Exception):
    pass


class Office:
    def __init__(self):
        self.proc = None
        self.profile = None
        self.ctx = None
        self.desktop = None
        self.books = []       # spreadsheet documents in opening order
        self.active = {}      # document -> active sheet index
        self.doc = None       # the word-processor document
        self.selection = None

    # --- engine -------------------------------------------------------------------
    def start(self):
        if self.desktop is not None:
            try:
                self.desktop.getComponents()
                return
            except Exception:
                self.desktop = None
                self.stop()
        soffice = os.environ.get("VUD_SOFFICE") or shutil.which("soffice") or shutil.which("libreoffice")
        if not soffice or not os.path.exists(soffice):
            raise OfficeError("LibreOffice (soffice) not found")
        self.profile = tempfile.mkdtemp(prefix="vud-office-")
        pipe = "vudoffice%d" % os.getpid()
        self.proc = subprocess.Popen(
            [soffice, "--headless", "--invisible", "--nologo", "--norestore", "--nodefault",
             "--nolockcheck", "--nofirststartwizard",
             "-env:UserInstallation=" + uno.systemPathToFileUrl(self.profile),
             "--accept=pipe,name=%s;urp;StarOffice.ComponentContext" % pipe],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            env=self.environment())
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
        deadline = time.time() + float(os.environ.get("VUD_OFFICE_START_TIMEOUT", "60"))
        while True:
            if self.proc.poll() is not None:
                raise OfficeError("LibreOffice ended at start (exit %d)" % self.proc.returncode)
            try:
                self.ctx = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
                break
            except NoConnectException:
                if time.time() > deadline:
                    raise OfficeError("LibreOffice did not answer")
                time.sleep(0.05)
        self.desktop = self.ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", self.ctx)

    def environment(self):
        # The Windows font names the documents use map to Debian faces through the
        # program's fontconfig aliases (kmzaradadizu-fonts.conf beside this script).
        env = dict(os.environ)
        aliases = os.path.join(os.path.dirname(os.path.abspath(__file__)), "kmzaradadizu-fonts.conf")
        if os.path.exists(aliases):
            conf = os.path.join(self.profile, "fonts.conf")
            base = os.environ.get("FONTCONFIG_FILE") or "/etc/fonts/fonts.conf"
            with open(conf, "w") as f:
                f.write('<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">\n'
                        '<fontconfig>\n  <include ignore_missing="yes">%s</include>\n'
                        '  <include ignore_missing="yes">%s</include>\n</fontconfig>\n' % (base, aliases))
            env["FONTCONFIG_FILE"] = conf
        return env

    def stop(self):
        try:
            if self.desktop is not None:
                self.desktop.terminate()
        except Exception:
            pass
        self.desktop = None
        if self.proc is not None:
            try:
                self.proc.wait(10)
            except Exception:
                self.proc.kill()
            self.proc = None
        if self.profile:
            shutil.rmtree(self.profile, ignore_errors=True)
            self.profile = None

    def load(self, path, filt=None):
        if not os.path.exists(path):
            raise OfficeError("file not found: " + path)
        args = [prop("Hidden", True), prop("ReadOnly", False), prop("UpdateDocMode", 0)]
        if filt:
            args.append(prop("FilterName", filt))
        doc = self.desktop.loadComponentFromURL(url(path), "_blank", 0, tuple(args))
        if doc is None:
            raise OfficeError("cannot open " + path)
        return doc

    def graphic(self, path):
        if not os.path.exists(path):
            raise OfficeError("picture not found: " + path)
        provider = self.ctx.ServiceManager.createInstanceWithContext("com.sun.star.graphic.GraphicProvider", self.ctx)
        g = provider.queryGraphic((prop("URL", url(path)),))
        if g is None:
            raise OfficeError("cannot read picture " + path)
        return g

    # --- spreadsheet --------------------------------------------------------------
    def book(self):
        if not self.books:
            raise OfficeError("no workbook")
        return self.books[-1]

    def sheet(self):
        b = self.book()
        return b.getSheets().getByIndex(self.active.get(id(b), 0))

    def op_xl_add(self):
        b = self.desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0, (prop("Hidden", True),))
        sheets = b.getSheets()
        # One worksheet, as a new single-sheet workbook has.
        while sheets.getCount() > 1:
            sheets.removeByName(sheets.getByIndex(sheets.getCount() - 1).getName())
        self.books.append(b)
        self.active[id(b)] = 0

    def op_xl_open(self, path):
        b = self.load(path)
        if not b.supportsService("com.sun.star.sheet.SpreadsheetDocument"):
            b.close(True)
            raise OfficeError("not a workbook: " + path)
        self.books.append(b)
        try:
            self.active[id(b)] = self.index_of(b, b.getCurrentController().getActiveSheet())
        except Exception:
            self.active[id(b)] = 0

    def index_of(self, b, sheet):
        names = b.getSheets().getElementNames()
        return list(names).index(sheet.getName())

    def op_xl_save_as(self, path):
        self.book().storeAsURL(url(path), (prop("FilterName", EXCEL_FILTER), prop("Overwrite", True)))

    def op_xl_save(self):
        b = self.book()
        if not b.getURL():
            raise OfficeError("workbook has no file name")
        b.storeAsURL(b.getURL(), (prop("FilterName", EXCEL_FILTER), prop("Overwrite", True)))

    def op_xl_select_sheet(self, n):
        b = self.book()
        if n < 1 or n > b.getSheets().getCount():
            raise OfficeError("no sheet %d" % n)
        self.active[id(b)] = n - 1

    def op_xl_add_sheet_after(self):
        b = self.book()
        sheets = b.getSheets()
        at = self.active.get(id(b), 0) + 1
        k = sheets.getCount() + 1
        while sheets.hasByName("Sheet%d" % k):
            k += 1
        sheets.insertNewByName("Sheet%d" % k, at)
        self.active[id(b)] = at

    def op_xl_sheet_name(self, name):
        self.sheet().setName(name[:31])

    def op_xl_cells(self, cells):
        s = self.sheet()
        for row, col, text in cells:
            s.getCellByPosition(col - 1, row - 1).setString(text)

    def rng(self, ref):
        try:
            return self.sheet().getCellRangeByName(ref.upper())
        except Exception:
            raise OfficeError("bad range " + ref)

    def op_xl_merge(self, ref):
        self.rng(ref).merge(True)

    def op_xl_border(self, ref, edge, weight):
        line = uno.createUnoStruct("com.sun.star.table.BorderLine2")
        if weight > 0:
            line.LineStyle = 0  # solid
            line.LineWidth = {1: 9, 2: 26, 3: 53, 4: 79}.get(weight, 26)
            line.OuterLineWidth = line.LineWidth
        names = {1: "LeftBorder", 2: "RightBorder", 3: "TopBorder", 4: "BottomBorder"}
        if edge not in names:
            raise OfficeError("bad border index %d" % edge)
        self.rng(ref).setPropertyValue(names[edge], line)

    def op_xl_column_width(self, col, chars):
        # Width in characters of the default font: 7 pixels a character plus 5 of padding.
        width = int(round((chars * 7 + 5) * 2540.0 / 96.0))
        cols = self.sheet().getColumns()
        if col == 0:
            s = self.sheet()
            # Every column of the used area and far beyond it.
            s.getCellRangeByName("A1:AMJ1").getColumns().setPropertyValue("Width", width)
        else:
            cols.getByIndex(col - 1).setPropertyValue("Width", width)

    def op_xl_center_all(self):
        self.sheet().setPropertyValue("HoriJustify", uno.Enum("com.sun.star.table.CellHoriJustify", "CENTER"))

    def op_xl_row_font(self, row, name, size):
        r = self.sheet().getRows().getByIndex(row - 1)
        if name:
            for p in ("CharFontName", "CharFontNameAsian", "CharFontNameComplex"):
                r.setPropertyValue(p, name)
        for p in ("CharHeight", "CharHeightAsian", "CharHeightComplex"):
            r.setPropertyValue(p, float(size))

    def op_xl_fill(self, row, col, bgr):
        rgb = ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF)
        c = self.sheet().getCellByPosition(col - 1, row - 1)
        c.setPropertyValue("CellBackColor", rgb)
        c.setPropertyValue("IsCellBackgroundTransparent", False)

    def op_xl_list(self, row, col, choices):
        c = self.sheet().getCellByPosition(col - 1, row - 1)
        v = c.getPropertyValue("Validation")
        v.setPropertyValue("Type", uno.Enum("com.sun.star.sheet.ValidationType", "LIST"))
        v.setPropertyValue("ErrorAlertStyle", uno.Enum("com.sun.star.sheet.ValidationAlertStyle", "STOP"))
        v.setPropertyValue("ShowErrorMessage", True)
        v.setPropertyValue("ShowList", 1)
        v.setPropertyValue("IgnoreBlankCells", True)
        v.setFormula1(";".join('"%s"' % s.replace('"', '""') for s in choices.split(",")))
        c.setPropertyValue("Validation", v)

    def op_xl_picture(self, path, left, top, width, height):
        b = self.book()
        shape = b.createInstance("com.sun.star.drawing.GraphicObjectShape")
        shape.setPropertyValue("Graphic", self.graphic(path))
        s = self.sheet()
        s.getDrawPage().add(shape)
        pos = uno.createUnoStruct("com.sun.star.awt.Point")
        pos.X, pos.Y = points_to_mm100(left), points_to_mm100(top)
        size = uno.createUnoStruct("com.sun.star.awt.Size")
        size.Width, size.Height = points_to_mm100(width), points_to_mm100(height)
        shape.setPosition(pos)
        shape.setSize(size)

    def op_xl_count(self):
        return len(self.books)

    def op_xl_close(self, i):
        if i < 1 or i > len(self.books):
            raise OfficeError("no workbook %d" % i)
        b = self.books.pop(i - 1)
        self.active.pop(id(b), None)
        b.close(True)

    def op_xl_quit(self):
        while self.books:
            self.op_xl_close(len(self.books))

    # --- word processor -----------------------------------------------------------
    def op_wd_open(self, path):
        if self.doc is not None:
            self.op_wd_quit()
        d = self.load(path)
        if not d.supportsService("com.sun.star.text.TextDocument"):
            d.close(True)
            raise OfficeError("not a text document: " + path)
        self.doc = d
        self.selection = d.getText().getStart()

    def wdoc(self):
        if self.doc is None:
            raise OfficeError("no document")
        return self.doc

    def op_wd_cells(self, table, cells):
        tables = self.wdoc().getTextTables()
        if table < 1 or table > tables.getCount():
            raise OfficeError("no table %d" % table)
        t = self.first_tables()[table - 1]
        for row, col, text in cells:
            name = column_letters(col).upper() + str(row)
            cell = t.getCellByName(name)
            if cell is None:
                raise OfficeError("table %d has no cell %d of row %d" % (table, col, row))
            cell.setString(text)

    def first_tables(self):
        # Tables in document order: by their anchors' positions in the body text.
        d = self.wdoc()
        tables = d.getTextTables()
        found = []
        enum = d.getText().createEnumeration()
        while enum.hasMoreElements():
            el = enum.nextElement()
            if el.supportsService("com.sun.star.text.TextTable"):
                found.append(el)
        if len(found) != tables.getCount():
            found += [tables.getByIndex(i) for i in range(tables.getCount()) if tables.getByIndex(i) not in found]
        return found

    def op_wd_find(self, word):
        d = self.wdoc()
        desc = d.createSearchDescriptor()
        desc.SearchString = word
        desc.SearchWords = True
        desc.SearchCaseSensitive = False
        desc.SearchRegularExpression = False
        hit = d.findNext(self.selection.getEnd(), desc)
        if hit is None:
            hit = d.findFirst(desc)  # wrap around
        if hit is None:
            return False
        self.selection = hit
        return True

    def op_wd_picture(self, path, width, height):
        d = self.wdoc()
        g = d.createInstance("com.sun.star.text.TextGraphicObject")
        g.setPropertyValue("Graphic", self.graphic(path))
        g.setPropertyValue("AnchorType", uno.Enum("com.sun.star.text.TextContentAnchorType", "AS_CHARACTER"))
        size = uno.createUnoStruct("com.sun.star.awt.Size")
        size.Width, size.Height = points_to_mm100(width), points_to_mm100(height)
        g.setPropertyValue("Size", size)
        sel = self.selection
        sel.getText().insertTextContent(sel, g, True)

    def end_paragraph(self, new_page):
        # A new paragraph at the very end, left-aligned and plain whatever ends the template.
        text = self.wdoc().getText()
        cur = text.createTextCursor()
        cur.gotoEnd(False)
        text.insertControlCharacter(cur, 0, False)  # paragraph break
        cur.setPropertyValue("ParaAdjust", uno.Enum("com.sun.star.style.ParagraphAdjust", "LEFT"))
        cur.setPropertyValue("BreakType", uno.Enum("com.sun.star.style.BreakType",
                                                   "PAGE_BEFORE" if new_page else "NONE"))
        for p, v in (("CharWeight", 100.0), ("CharWeightAsian", 100.0), ("CharHeight", 10.5),
                     ("CharHeightAsian", 10.5)):
            cur.setPropertyValue(p, v)
        return text, cur

    def op_wd_append_paragraph(self, s, new_page, bold):
        text, cur = self.end_paragraph(new_page)
        if bold:
            cur.setPropertyValue("CharWeight", 150.0)
            cur.setPropertyValue("CharWeightAsian", 150.0)
            cur.setPropertyValue("CharHeight", 14.0)
            cur.setPropertyValue("CharHeightAsian", 14.0)
        text.insertString(cur, s, False)

    def op_wd_append_table(self, rows):
        if not rows:
            raise OfficeError("empty table")
        d = self.wdoc()
        text, cur = self.end_paragraph(False)
        t = d.createInstance("com.sun.star.text.TextTable")
        t.initialize(len(rows), max(len(r) for r in rows))
        text.insertTextContent(cur, t, False)
        for r, row in enumerate(rows):
            for c, value in enumerate(row):
                cell = t.getCellByName(column_letters(c + 1).upper() + str(r + 1))
                cc = cell.createTextCursor()
                cc.setPropertyValue("CharHeight", 9.0)
                cc.setPropertyValue("CharHeightAsian", 9.0)
                if r == 0:
                    cc.setPropertyValue("CharWeight", 150.0)
                    cc.setPropertyValue("CharWeightAsian", 150.0)
                cell.insertString(cc, value, False)
        tables = self.first_tables()
        return tables.index(t) + 1 if t in tables else len(tables)

    def op_wd_save(self):
        d = self.wdoc()
        d.storeAsURL(d.getURL(), (prop("FilterName", WORD_FILTER), prop("Overwrite", True)))

    def op_wd_save_as(self, path):
        self.wdoc().storeAsURL(url(path), (prop("FilterName", WORD_FILTER), prop("Overwrite", True)))

    def op_wd_new(self):
        if self.doc is not None:
            self.op_wd_quit()
        self.doc = self.desktop.loadComponentFromURL("private:factory/swriter", "_blank", 0, (prop("Hidden", True),))
        self.selection = self.doc.getText().getStart()

    def op_wd_quit(self):
        d, self.doc, self.selection = self.doc, None, None
        if d is not None:
            d.close(True)

    # Builds the report template: title, bilingual header table, results rows, "pic".
    def op_wd_make_template(self, title, labels):
        self.op_wd_new()
        d = self.doc
        text = d.getText()
        cur = text.createTextCursor()
        cur.setPropertyValue("CharFontName", "楷体_GB2312")
        cur.setPropertyValue("CharFontNameAsian", "楷体_GB2312")
        cur.setPropertyValue("CharHeight", 18.0)
        cur.setPropertyValue("CharHeightAsian", 18.0)
        cur.setPropertyValue("CharWeight", 150.0)
        cur.setPropertyValue("ParaAdjust", uno.Enum("com.sun.star.style.ParagraphAdjust", "CENTER"))
        text.insertString(cur, title, False)
        text.insertControlCharacter(cur, 0, False)  # paragraph break
        cur.setPropertyValue("CharHeight", 10.5)
        cur.setPropertyValue("CharHeightAsian", 10.5)
        cur.setPropertyValue("CharWeight", 100.0)
        t = d.createInstance("com.sun.star.text.TextTable")
        t.initialize(18, 4)
        text.insertTextContent(cur, t, False)
        for row in range(5):
            for half in range(2):
                zh, en = labels[row * 2 + half]
                t.getCellByName("%s%d" % ("AC"[half], row + 1)).setString(zh + "\n" + en)
        # Rows 6..18: eight cells each for up to eight result columns.
        c = t.createCursorByCellName("A6")
        c.gotoCellByName("D18", True)
        c.splitRange(1, False)
        centre = uno.Enum("com.sun.star.style.ParagraphAdjust", "CENTER")
        for name in t.getCellNames():
            cc = t.getCellByName(name).createTextCursor()
            cc.gotoEnd(True)
            cc.setPropertyValue("ParaStyleName", "Table Contents")
            cc.setPropertyValue("ParaAdjust", centre)
            cc.setPropertyValue("CharHeight", 9.0)
            cc.setPropertyValue("CharHeightAsian", 9.0)
        text.insertControlCharacter(cur, 0, False)
        cur.setPropertyValue("ParaAdjust", uno.Enum("com.sun.star.style.ParagraphAdjust", "CENTER"))
        text.insertString(cur, "pic", False)


def column_letters(n):
    s = ""
    if (n - 1) // 26 > 0:
        s += chr(96 + (n - 1) // 26)
    return s + chr(97 + (n - 1) % 26)


def main():
    office = Office()
    out = sys.stdout
    for line in sys.stdin:
        line = line.strip()
        if not line:
            continue
        try:
            req = json.loads(line)
            op = req["op"]
            if op == "start":
                office.start()
                result = None
            else:
                if office.desktop is None:
                    raise OfficeError("office not started")
                result = getattr(office, "op_" + op)(*req.get("args", []))
            reply = {"ok": True, "result": result}
        except Exception as e:  # every failure goes back to the caller as text
            reply = {"ok": False, "error": "%s: %s" % (type(e).__name__, e)}
        out.write(json.dumps(reply, ensure_ascii=False) + "\n")
        out.flush()
    office.stop()


if __name__ == "__main__":
    main()
