<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>Widget</name>
    <message>
        <source>报表工具</source>
        <translation>报表工具</translation>
    </message>
    <message>
        <source>选择模板</source>
        <translation>选择模板</translation>
    </message>
    <message>
        <source>+</source>
        <translation>+</translation>
    </message>
    <message>
        <source>新建模板</source>
        <translation>新建模板</translation>
    </message>
    <message>
        <source>-</source>
        <translation>-</translation>
    </message>
    <message>
        <source>删除选中模板</source>
        <translation>删除选中模板</translation>
    </message>
    <message>
        <source>重命名</source>
        <translation>重命名</translation>
    </message>
    <message>
        <source>导入模板</source>
        <translation>导入模板</translation>
    </message>
    <message>
        <source>导出模板</source>
        <translation>导出模板</translation>
    </message>
    <message>
        <source>批量删除</source>
        <translation>批量删除</translation>
    </message>
    <message>
        <source>导入数据</source>
        <translation>导入数据</translation>
    </message>
    <message>
        <source>选择 Excel 数据文件...</source>
        <translation>选择 Excel 数据文件...</translation>
    </message>
    <message>
        <source>浏览...</source>
        <translation>浏览...</translation>
    </message>
    <message>
        <source>Sheet 页：</source>
        <translation>Sheet 页：</translation>
    </message>
    <message>
        <source>预览报表</source>
        <translation>预览报表</translation>
    </message>
    <message>
        <source>设计报表</source>
        <translation>设计报表</translation>
    </message>
</context>
</TS>
