/*
 * Supplies the text of a new, empty report template as one XML literal. Widget::onNewTemplate
 * turns it into UTF-8 bytes and writes them to a file, which the report engine loads only later,
 * when the template is designed or previewed. Nothing here parses the text, so a mistake in it
 * shows up at that load and not when the template is created.
 */
#include "widget.h"

// The XML starts right after the opening parenthesis because an XML declaration must be the very
// first text of a document. A closing parenthesis directly followed by a double quote would end
// the raw string, so that pair must not appear in the XML, and a C++ comment put inside would
// become part of every new template. The page geometry is in tenths of a millimetre: 210 mm by 297
// mm is written as 2100 by 2970. The sceneRect begins at -50 and is 2200 wide, so its right edge
// lies at 2150, 50 units past the page.
QString Widget::defaultTemplate()
{
    // One empty A4 portrait page: no band, no item, no data source.
    return QStringLiteral(R"(<?xml version="1.0" encoding="UTF8"?>
<Report>
  <object Type="Object" ClassName="Tabulon::ReportEnginePrivate">
    <objectName Type="QString"></objectName>
    <pages Type="Collection">
      <item Type="Object" ClassName="Tabulon::PageDesignIntf">
        <objectName Type="QString">page1</objectName>
        <itemIndexMethod Type="enumAndFlags" Value="0"/>
        <sceneRect Type="QRect" x="-50" y="-50" width="2200" height="3075"/>
        <bspTreeDepth Type="int" Value="5"/>
        <font Type="QFont" family="SimSun" pointSize="9" weight="50" italic="0" underline="0"/>
        <sortCacheEnabled Type="bool" Value="0"/>
        <stickyFocus Type="bool" Value="0"/>
        <minimumRenderSize Type="qreal" Value="0"/>
        <focusOnTouch Type="bool" Value="1"/>
        <pageItem Type="Object" ClassName="PageItem">
          <objectName Type="QString">Reportpage1</objectName>
          <geometry Type="QRect" x="0" y="0" width="2100" height="2970"/>
          <children Type="Collection"/>
          <zOrder Type="qreal" Value="0"/>
          <borders Type="enumAndFlags" Value="0"/>
          <parentName Type="QString"></parentName>
          <borderLineSize Type="qreal" Value="1"/>
          <isVisible Type="bool" Value="1"/>
          <shadow Type="bool" Value="0"/>
          <geometryLocked Type="bool" Value="0"/>
          <borderColor Type="QColor" Value="#000000"/>
          <borderStyle Type="enumAndFlags" Value="1"/>
          <topMargin Type="int" Value="5"/>
          <bottomMargin Type="int" Value="5"/>
          <rightMargin Type="int" Value="5"/>
          <leftMargin Type="int" Value="5"/>
          <pageOrientation Type="enumAndFlags" Value="0"/>
          <pageSize Type="enumAndFlags" Value="0"/>
          <gridStep Type="int" Value="1"/>
          <fullPage Type="bool" Value="0"/>
          <oldPrintMode Type="bool" Value="0"/>
          <resetPageNumber Type="bool" Value="0"/>
          <isExtendedInDesignMode Type="bool" Value="0"/>
          <extendedHeight Type="int" Value="1000"/>
          <pageIsTOC Type="bool" Value="0"/>
          <setPageSizeToPrinter Type="bool" Value="0"/>
          <endlessHeight Type="bool" Value="0"/>
          <printable Type="bool" Value="1"/>
          <printerName Type="QString"></printerName>
          <units Type="enumAndFlags" Value="0"/>
          <printBehavior Type="enumAndFlags" Value="1"/>
          <dropPrinterMargins Type="bool" Value="0"/>
          <notPrintIfEmpty Type="bool" Value="0"/>
          <mixWithPriorPage Type="bool" Value="0"/>
        </pageItem>
      </item>
    </pages>
    <datasourcesManager ClassName="Tabulon::DataSourceManager" Type="Object">
      <objectName Type="QString">datasources</objectName>
      <connections Type="Collection"/>
      <queries Type="Collection"/>
      <subqueries Type="Collection"/>
      <subproxies Type="Collection"/>
      <variables Type="Collection"/>
      <csvs Type="Collection"/>
      <excels Type="Collection"/>
    </datasourcesManager>
    <scriptContext ClassName="Tabulon::ScriptEngineContext" Type="Object">
      <objectName Type="QString"></objectName>
      <dialogs Type="Collection"/>
      <initScript Type="QString"></initScript>
    </scriptContext>
    <suppressFieldAndVarError Type="bool" Value="0"/>
    <baseItemPadding Type="int" Value="0"/>
    <translation Type="Translation"/>
  </object>
</Report>
)");
}
