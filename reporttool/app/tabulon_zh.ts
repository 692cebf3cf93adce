<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>$ClassName$</name>
    <message>
        <source>$ClassName$</source>
        <translation>$ClassName$</translation>
    </message>
</context>
<context>
    <name>ExcelHolder</name>
    <message>
        <source>Excel file path is empty</source>
        <translation>Excel 文件路径为空</translation>
    </message>
    <message>
        <source>Excel file &quot;%1&quot; not found</source>
        <translation>找不到 Excel 文件“%1”</translation>
    </message>
    <message>
        <source>Failed to load Excel file &quot;%1&quot;</source>
        <translation>无法读取 Excel 文件“%1”</translation>
    </message>
    <message>
        <source>Sheet &quot;%1&quot; not found in Excel file</source>
        <translation>Excel 文件中没有工作表“%1”</translation>
    </message>
    <message>
        <source>No active worksheet in Excel file</source>
        <translation>Excel 文件中没有活动工作表</translation>
    </message>
</context>
<context>
    <name>ImageItemEditor</name>
    <message>
        <source>Image Item Editor</source>
        <translation>图像项编辑器</translation>
    </message>
    <message>
        <source>Image</source>
        <translation>图像</translation>
    </message>
    <message>
        <source>Resource path</source>
        <translation>资源路径</translation>
    </message>
    <message>
        <source>Select image file</source>
        <translation>选择图像文件</translation>
    </message>
</context>
<context>
    <name>PreviewReportWidget</name>
    <message>
        <source>Form</source>
        <translation>窗体</translation>
    </message>
</context>
<context>
    <name>PreviewReportWindow</name>
    <message>
        <source>Preview</source>
        <translation>预览</translation>
    </message>
    <message>
        <source>Report</source>
        <translation>报表</translation>
    </message>
    <message>
        <source>View</source>
        <translation>视图</translation>
    </message>
    <message>
        <source>MainToolBar</source>
        <translation>主工具栏</translation>
    </message>
    <message>
        <source>EditModeTools</source>
        <translation>编辑模式工具</translation>
    </message>
    <message>
        <source>Print</source>
        <translation>打印</translation>
    </message>
    <message>
        <source>Ctrl+P</source>
        <translation>Ctrl+P</translation>
    </message>
    <message>
        <source>Zoom In</source>
        <translation>放大</translation>
    </message>
    <message>
        <source>Zoom Out</source>
        <translation>缩小</translation>
    </message>
    <message>
        <source>Prior Page</source>
        <translation>上一页</translation>
    </message>
    <message>
        <source>Next Page</source>
        <translation>下一页</translation>
    </message>
    <message>
        <source>Close Preview</source>
        <translation>关闭预览</translation>
    </message>
    <message>
        <source>Esc</source>
        <translation>Esc</translation>
    </message>
    <message>
        <source>Edit Mode</source>
        <translation>编辑模式</translation>
    </message>
    <message>
        <source>Save to file</source>
        <translation>保存到文件</translation>
    </message>
    <message>
        <source>Show errors</source>
        <translation>显示错误</translation>
    </message>
    <message>
        <source>First Page</source>
        <translation>首页</translation>
    </message>
    <message>
        <source>First page</source>
        <translation>首页</translation>
    </message>
    <message>
        <source>Last Page</source>
        <translation>末页</translation>
    </message>
    <message>
        <source>Print To PDF</source>
        <translation>打印为 PDF</translation>
    </message>
    <message>
        <source>Fit page width</source>
        <translation>适合页宽</translation>
    </message>
    <message>
        <source>Fit page</source>
        <translation>适合页面</translation>
    </message>
    <message>
        <source>One to one</source>
        <translation>原始大小</translation>
    </message>
    <message>
        <source>Show Toolbar</source>
        <translation>显示工具栏</translation>
    </message>
    <message>
        <source>Show toolbar</source>
        <translation>显示工具栏</translation>
    </message>
    <message>
        <source>InsertTextItem</source>
        <translation>插入文本项</translation>
    </message>
    <message>
        <source>Add new TextItem</source>
        <translation>添加新文本项</translation>
    </message>
    <message>
        <source>Selection Mode</source>
        <translation>选择模式</translation>
    </message>
    <message>
        <source>Delete Item</source>
        <translation>删除项目</translation>
    </message>
    <message>
        <source>Del</source>
        <translation>Del</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Dark</source>
        <translation>深色</translation>
    </message>
    <message>
        <source>Light</source>
        <translation>浅色</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>默认</translation>
    </message>
    <message>
        <source>Millimeters</source>
        <translation>毫米</translation>
    </message>
    <message>
        <source>Inches</source>
        <translation>英寸</translation>
    </message>
    <message>
        <source>An object name must not be empty!</source>
        <translation>对象名称不能为空！</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a valid object name!</source>
        <translation>“%1”不是有效的对象名称！</translation>
    </message>
    <message>
        <source>Object with name %1 already exists!</source>
        <translation>名称为 %1 的对象已存在！</translation>
    </message>
    <message>
        <source>Export to PDF</source>
        <translation>导出为 PDF</translation>
    </message>
    <message>
        <source>Barcode Item</source>
        <translation>条码项</translation>
    </message>
    <message>
        <source>Chart Item</source>
        <translation>图表项</translation>
    </message>
    <message>
        <source>Image Item</source>
        <translation>图像项</translation>
    </message>
    <message>
        <source>Shape Item</source>
        <translation>形状项</translation>
    </message>
    <message>
        <source>SVG Item</source>
        <translation>SVG 项</translation>
    </message>
    <message>
        <source>Text Item</source>
        <translation>文本项</translation>
    </message>
    <message>
        <source>QString</source>
        <translation>QString</translation>
    </message>
    <message>
        <source>int</source>
        <translation>整数</translation>
    </message>
    <message>
        <source>qreal</source>
        <translation>实数</translation>
    </message>
    <message>
        <source>bool</source>
        <translation>布尔</translation>
    </message>
    <message>
        <source>enum</source>
        <translation>枚举</translation>
    </message>
    <message>
        <source>flags</source>
        <translation>标志</translation>
    </message>
    <message>
        <source>QColor</source>
        <translation>QColor</translation>
    </message>
    <message>
        <source>itemLocation</source>
        <translation>项目位置</translation>
    </message>
    <message>
        <source>alignment</source>
        <translation>对齐</translation>
    </message>
    <message>
        <source>datasource</source>
        <translation>数据源</translation>
    </message>
    <message>
        <source>field</source>
        <translation>字段</translation>
    </message>
    <message>
        <source>content</source>
        <translation>内容</translation>
    </message>
    <message>
        <source>series</source>
        <translation>数据系列</translation>
    </message>
    <message>
        <source>X axis</source>
        <translation>X 轴</translation>
    </message>
    <message>
        <source>Y axis</source>
        <translation>Y 轴</translation>
    </message>
    <message>
        <source>Series</source>
        <translation>数据系列</translation>
    </message>
    <message>
        <source>Axis</source>
        <translation>坐标轴</translation>
    </message>
    <message>
        <source>QFont</source>
        <translation>QFont</translation>
    </message>
    <message>
        <source>margin</source>
        <translation>边距</translation>
    </message>
    <message>
        <source>mm</source>
        <translation>毫米</translation>
    </message>
    <message>
        <source>&apos;&apos;</source>
        <translation>&apos;&apos;</translation>
    </message>
    <message>
        <source>QRect</source>
        <translation>QRect</translation>
    </message>
    <message>
        <source>QRectF</source>
        <translation>QRectF</translation>
    </message>
    <message>
        <source>geometry</source>
        <translation>几何</translation>
    </message>
    <message>
        <source>QImage</source>
        <translation>QImage</translation>
    </message>
    <message>
        <source>image</source>
        <translation>图像</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>TBVariableDialog</name>
    <message>
        <source>Variable</source>
        <translation>变量</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>值</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>类型</translation>
    </message>
    <message>
        <source>Mandatory</source>
        <translation>必填</translation>
    </message>
    <message>
        <source>variable with name </source>
        <translation>变量 </translation>
    </message>
    <message>
        <source> already exists!</source>
        <translation> 已存在！</translation>
    </message>
    <message>
        <source>Attention</source>
        <translation>注意</translation>
    </message>
    <message>
        <source>Undefined</source>
        <translation>未定义</translation>
    </message>
    <message>
        <source>String</source>
        <translation>字符串</translation>
    </message>
    <message>
        <source>Bool</source>
        <translation>布尔值</translation>
    </message>
    <message>
        <source>Int</source>
        <translation>整数</translation>
    </message>
    <message>
        <source>Real</source>
        <translation>实数</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>日期</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>时间</translation>
    </message>
    <message>
        <source>DateTime</source>
        <translation>日期时间</translation>
    </message>
</context>
<context>
    <name>Tabulon::AboutDialog</name>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>&lt;p&gt;&lt;b&gt;Tabulon&lt;/b&gt; is the report library of the corvane_vorn archive suite.&lt;/p&gt;&lt;p&gt;It fills report templates of bands and items with data from workbooks, text files and databases, previews and prints the pages and exports them to PDF; its designer edits the templates.&lt;/p&gt;</source>
        <translation>&lt;p&gt;&lt;b&gt;Tabulon&lt;/b&gt; 是 corvane_vorn 档案套件的报表库。&lt;/p&gt;&lt;p&gt;它用工作簿、文本文件和数据库中的数据填充由报表带和项目组成的报表模板，预览、打印页面并导出为 PDF；其设计器用于编辑模板。&lt;/p&gt;</translation>
    </message>
    <message>
        <source>Tabulon</source>
        <translation>Tabulon</translation>
    </message>
    <message>
        <source>&lt;p&gt;Written and maintained by the corvane_vorn developers.&lt;/p&gt;</source>
        <translation>&lt;p&gt;由 corvane_vorn 开发者编写和维护。&lt;/p&gt;</translation>
    </message>
    <message>
        <source>Author</source>
        <translation>作者</translation>
    </message>
    <message>
        <source>&lt;p&gt;Tabulon is part of the corvane_vorn suite and is distributed with it, under the same terms as the rest of the suite.&lt;/p&gt;</source>
        <translation>&lt;p&gt;Tabulon 是 corvane_vorn 套件的一部分，随套件一同分发，许可条款与套件其余部分相同。&lt;/p&gt;</translation>
    </message>
    <message>
        <source>License</source>
        <translation>许可</translation>
    </message>
    <message>
        <source>Version %1</source>
        <translation>版本 %1</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
</context>
<context>
    <name>Tabulon::AbstractChart</name>
    <message>
        <source>First</source>
        <translation>第一</translation>
    </message>
    <message>
        <source>Second</source>
        <translation>第二</translation>
    </message>
    <message>
        <source>Thrid</source>
        <translation>第三</translation>
    </message>
</context>
<context>
    <name>Tabulon::AlignmentPropItem</name>
    <message>
        <source>Left</source>
        <translation>左</translation>
    </message>
    <message>
        <source>Right</source>
        <translation>右</translation>
    </message>
    <message>
        <source>Center</source>
        <translation>居中</translation>
    </message>
    <message>
        <source>Justify</source>
        <translation>两端对齐</translation>
    </message>
    <message>
        <source>Top</source>
        <translation>顶部</translation>
    </message>
    <message>
        <source>Botom</source>
        <translation>底部</translation>
    </message>
    <message>
        <source>horizontal</source>
        <translation>水平</translation>
    </message>
    <message>
        <source>vertical</source>
        <translation>垂直</translation>
    </message>
</context>
<context>
    <name>Tabulon::BandDesignIntf</name>
    <message>
        <source>Band links</source>
        <translation>带区链接</translation>
    </message>
    <message>
        <source>The band &quot;%1&quot; cannot have &quot;%2&quot; as its parent: the bands would be each other&apos;s parents. The link is dropped.</source>
        <translation>带区“%1”不能以“%2”为父带区：两个带区将互为父带区。该链接已取消。</translation>
    </message>
    <message>
        <source>Auto height</source>
        <translation>自动高度</translation>
    </message>
    <message>
        <source>Splittable</source>
        <translation>可拆分</translation>
    </message>
    <message>
        <source>Keep top space</source>
        <translation>保留上方空白</translation>
    </message>
    <message>
        <source>Keep bottom space</source>
        <translation>保留下方空白</translation>
    </message>
    <message>
        <source>Print if empty</source>
        <translation>为空时也打印</translation>
    </message>
    <message>
        <source>PageHeader</source>
        <translation>页眉</translation>
    </message>
    <message>
        <source>PageFooter</source>
        <translation>页脚</translation>
    </message>
    <message>
        <source>ReportHeader</source>
        <translation>报表头</translation>
    </message>
    <message>
        <source>ReportFooter</source>
        <translation>报表尾</translation>
    </message>
    <message>
        <source>DataBand</source>
        <translation>数据带</translation>
    </message>
    <message>
        <source>DataHeaderBand</source>
        <translation>数据头</translation>
    </message>
    <message>
        <source>DataFooterBand</source>
        <translation>数据尾</translation>
    </message>
    <message>
        <source>GroupBandHeader</source>
        <translation>分组头</translation>
    </message>
    <message>
        <source>GroupBandFooter</source>
        <translation>分组尾</translation>
    </message>
    <message>
        <source>SubDetailBand</source>
        <translation>子明细</translation>
    </message>
    <message>
        <source>SubDetailHeaderBand</source>
        <translation>子明细头</translation>
    </message>
    <message>
        <source>SubDetailFooterBand</source>
        <translation>子明细尾</translation>
    </message>
    <message>
        <source>TearOffBand</source>
        <translation>撕页带</translation>
    </message>
    <message>
        <source> connected to </source>
        <translation> 连接到 </translation>
    </message>
</context>
<context>
    <name>Tabulon::BaseDesignIntf</name>
    <message>
        <source>Bring to top</source>
        <translation>置于顶层</translation>
    </message>
    <message>
        <source>Send to back</source>
        <translation>置于底层</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>剪切</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>复制</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>粘贴</translation>
    </message>
    <message>
        <source>Lock item geometry</source>
        <translation>锁定项目位置和大小</translation>
    </message>
    <message>
        <source>No borders</source>
        <translation>无边框</translation>
    </message>
    <message>
        <source>All borders</source>
        <translation>全部边框</translation>
    </message>
    <message>
        <source>Edit borders...</source>
        <translation>编辑边框...</translation>
    </message>
</context>
<context>
    <name>Tabulon::BorderEditor</name>
    <message>
        <source>Edit border</source>
        <translation>编辑边框</translation>
    </message>
    <message>
        <source>Presets</source>
        <translation>预设</translation>
    </message>
    <message>
        <source>No lines</source>
        <translation>无线条</translation>
    </message>
    <message>
        <source>Outline</source>
        <translation>轮廓</translation>
    </message>
    <message>
        <source>Border</source>
        <translation>边框</translation>
    </message>
    <message>
        <source>Style</source>
        <translation>样式</translation>
    </message>
    <message>
        <source>No style</source>
        <translation>无样式</translation>
    </message>
    <message>
        <source>Solid</source>
        <translation>实线</translation>
    </message>
    <message>
        <source>Dash</source>
        <translation>虚线</translation>
    </message>
    <message>
        <source>Dot</source>
        <translation>点线</translation>
    </message>
    <message>
        <source>Dash dot</source>
        <translation>点划线</translation>
    </message>
    <message>
        <source>Dash dot dot</source>
        <translation>双点划线</translation>
    </message>
    <message>
        <source>Width:</source>
        <translation>宽度：</translation>
    </message>
    <message>
        <source>Color:</source>
        <translation>颜色：</translation>
    </message>
    <message>
        <source>Select</source>
        <translation>选择</translation>
    </message>
</context>
<context>
    <name>Tabulon::BorderFrameEditor</name>
    <message>
        <source>BorderFrameEditor</source>
        <translation>边框编辑器</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>文本</translation>
    </message>
</context>
<context>
    <name>Tabulon::ChartAxisEditor</name>
    <message>
        <source>Axis editor</source>
        <translation>坐标轴编辑器</translation>
    </message>
    <message>
        <source>Reverse direction</source>
        <translation>反向</translation>
    </message>
    <message>
        <source>Enable scale calculation</source>
        <translation>启用刻度计算</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Minimum</source>
        <translation>最小值</translation>
    </message>
    <message>
        <source>Maximum</source>
        <translation>最大值</translation>
    </message>
    <message>
        <source>Step</source>
        <translation>步长</translation>
    </message>
    <message>
        <source>Automatic</source>
        <translation>自动</translation>
    </message>
    <message>
        <source>X Axis</source>
        <translation>X 轴</translation>
    </message>
    <message>
        <source>Y Axis</source>
        <translation>Y 轴</translation>
    </message>
    <message>
        <source>The step must be greater than 0</source>
        <translation>步长必须大于 0</translation>
    </message>
    <message>
        <source>The minimum must be less than the maximum</source>
        <translation>最小值必须小于最大值</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
</context>
<context>
    <name>Tabulon::ChartItemEditor</name>
    <message>
        <source>Series editor</source>
        <translation>数据系列编辑器</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Series</source>
        <translation>数据系列</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>添加</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>Values field</source>
        <translation>数值字段</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>颜色</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>类型</translation>
    </message>
    <message>
        <source>Labels field</source>
        <translation>标签字段</translation>
    </message>
    <message>
        <source>X data field</source>
        <translation>X 数据字段</translation>
    </message>
    <message>
        <source>Series name</source>
        <translation>系列名称</translation>
    </message>
    <message>
        <source>Bar</source>
        <translation>柱形</translation>
    </message>
    <message>
        <source>Line</source>
        <translation>折线</translation>
    </message>
</context>
<context>
    <name>Tabulon::ConnectionDesc</name>
    <message>
        <source>defaultConnection</source>
        <translation>默认连接</translation>
    </message>
</context>
<context>
    <name>Tabulon::ConnectionDialog</name>
    <message>
        <source>Connection</source>
        <translation>连接</translation>
    </message>
    <message>
        <source>Connection Name</source>
        <translation>连接名称</translation>
    </message>
    <message>
        <source>Use default application connection</source>
        <translation>使用应用程序默认连接</translation>
    </message>
    <message>
        <source>Driver</source>
        <translation>驱动</translation>
    </message>
    <message>
        <source>Server </source>
        <translation>服务器 </translation>
    </message>
    <message>
        <source>Port</source>
        <translation>端口</translation>
    </message>
    <message>
        <source>User</source>
        <translation>用户</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>密码</translation>
    </message>
    <message>
        <source>Database</source>
        <translation>数据库</translation>
    </message>
    <message>
        <source>Auto connect</source>
        <translation>自动连接</translation>
    </message>
    <message>
        <source>Don&apos;t keep credentials in tbxml</source>
        <translation>不在 tbxml 中保存凭据</translation>
    </message>
    <message>
        <source>Check connection</source>
        <translation>检查连接</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Connection Name is empty</source>
        <translation>连接名称为空</translation>
    </message>
    <message>
        <source>Connection with name </source>
        <translation>连接 </translation>
    </message>
    <message>
        <source> already exists! </source>
        <translation> 已存在！ </translation>
    </message>
    <message>
        <source>Connection succsesfully established!</source>
        <translation>连接成功建立！</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>defaultConnection</source>
        <translation>默认连接</translation>
    </message>
    <message>
        <source>Attention</source>
        <translation>注意</translation>
    </message>
    <message>
        <source>The user name and the password will be saved in the report file, where anyone who has the file can read them. Keep them in the file?</source>
        <translation>用户名和密码将保存在报表文件中，任何拿到该文件的人都能读取。仍要保存在文件中吗？</translation>
    </message>
</context>
<context>
    <name>Tabulon::DataBand</name>
    <message>
        <source>Data</source>
        <translation>数据</translation>
    </message>
    <message>
        <source>Use alternate background color</source>
        <translation>使用交替背景色</translation>
    </message>
    <message>
        <source>Keep footer together</source>
        <translation>与尾部保持在一起</translation>
    </message>
    <message>
        <source>Keep subdetail together</source>
        <translation>与子明细保持在一起</translation>
    </message>
    <message>
        <source>Slice last row</source>
        <translation>拆分最后一行</translation>
    </message>
    <message>
        <source>Start from new page</source>
        <translation>从新页开始</translation>
    </message>
    <message>
        <source>Start new page</source>
        <translation>每行另起新页</translation>
    </message>
</context>
<context>
    <name>Tabulon::DataBrowser</name>
    <message>
        <source>Attention</source>
        <translation>注意</translation>
    </message>
    <message>
        <source>Add database connection</source>
        <translation>添加数据库连接</translation>
    </message>
    <message>
        <source>Add new datasource</source>
        <translation>添加新数据源</translation>
    </message>
    <message>
        <source>View data</source>
        <translation>查看数据</translation>
    </message>
    <message>
        <source>Change datasource</source>
        <translation>修改数据源</translation>
    </message>
    <message>
        <source>Delete datasource</source>
        <translation>删除数据源</translation>
    </message>
    <message>
        <source>Show error</source>
        <translation>显示错误</translation>
    </message>
    <message>
        <source>Datasources</source>
        <translation>数据源</translation>
    </message>
    <message>
        <source>Add new variable</source>
        <translation>添加新变量</translation>
    </message>
    <message>
        <source>Edit variable</source>
        <translation>编辑变量</translation>
    </message>
    <message>
        <source>Delete variable</source>
        <translation>删除变量</translation>
    </message>
    <message>
        <source>Grab variable</source>
        <translation>取用变量</translation>
    </message>
    <message>
        <source>Variables</source>
        <translation>变量</translation>
    </message>
    <message>
        <source>Report variables</source>
        <translation>报表变量</translation>
    </message>
    <message>
        <source>System variables</source>
        <translation>系统变量</translation>
    </message>
    <message>
        <source>External variables</source>
        <translation>外部变量</translation>
    </message>
    <message>
        <source>Do you really want to delete &quot;%1&quot; connection?</source>
        <translation>确实要删除连接“%1”吗？</translation>
    </message>
    <message>
        <source>No report is open</source>
        <translation>没有打开的报表</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Datasource with name &quot;%1&quot; already exists!</source>
        <translation>名称为“%1”的数据源已存在！</translation>
    </message>
    <message>
        <source>Do you really want to delete &quot;%1&quot; datasource?</source>
        <translation>确实要删除数据源“%1”吗？</translation>
    </message>
    <message>
        <source>Do you really want to delete variable &quot;%1&quot;?</source>
        <translation>确实要删除变量“%1”吗？</translation>
    </message>
    <message>
        <source>Change connection</source>
        <translation>修改连接</translation>
    </message>
    <message>
        <source>Delete connection</source>
        <translation>删除连接</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>连接</translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation>断开连接</translation>
    </message>
</context>
<context>
    <name>Tabulon::DataFooterBand</name>
    <message>
        <source>DataFooter</source>
        <translation>数据页脚</translation>
    </message>
    <message>
        <source>Print always</source>
        <translation>总是打印</translation>
    </message>
</context>
<context>
    <name>Tabulon::DataHeaderBand</name>
    <message>
        <source>DataHeader</source>
        <translation>数据页眉</translation>
    </message>
    <message>
        <source>Reprint on each page</source>
        <translation>每页重复打印</translation>
    </message>
    <message>
        <source>Repeat on each row</source>
        <translation>每行重复</translation>
    </message>
    <message>
        <source>Print always</source>
        <translation>总是打印</translation>
    </message>
</context>
<context>
    <name>Tabulon::DataSourceManager</name>
    <message>
        <source>Datasource with name &quot;%1&quot; already exists!</source>
        <translation>名称为“%1”的数据源已存在！</translation>
    </message>
    <message>
        <source>Datasource &quot;%1&quot; not found!</source>
        <translation>未找到数据源“%1”！</translation>
    </message>
    <message>
        <source>Connection with name &quot;%1&quot; already exists!</source>
        <translation>名称为“%1”的连接已存在！</translation>
    </message>
    <message>
        <source>Database &quot;%1&quot; not found</source>
        <translation>未找到数据库“%1”</translation>
    </message>
    <message>
        <source>invalid connection</source>
        <translation>连接无效</translation>
    </message>
    <message>
        <source>Variable &quot;%1&quot; not found!</source>
        <translation>未找到变量“%1”！</translation>
    </message>
    <message>
        <source>Unknown parameter &quot;%1&quot; for variable &quot;%2&quot; found!</source>
        <translation>变量“%2”含有未知参数“%1”！</translation>
    </message>
    <message>
        <source>Variable &quot;%1&quot; holds no number or name and cannot stand unbound in the query!</source>
        <translation>变量“%1”既不是数字也不是名称，不能未绑定地出现在查询中！</translation>
    </message>
    <message>
        <source>Connection &quot;%1&quot; is not open</source>
        <translation>连接“%1”未打开</translation>
    </message>
</context>
<context>
    <name>Tabulon::DataSourceModel</name>
    <message>
        <source>Datasources</source>
        <translation>数据源</translation>
    </message>
    <message>
        <source>Variables</source>
        <translation>变量</translation>
    </message>
    <message>
        <source>External variables</source>
        <translation>外部变量</translation>
    </message>
</context>
<context>
    <name>Tabulon::DialogDesignerManager</name>
    <message>
        <source>Edit Widgets</source>
        <translation>编辑控件</translation>
    </message>
    <message>
        <source>Widget Box</source>
        <translation>控件箱</translation>
    </message>
    <message>
        <source>Object Inspector</source>
        <translation>对象检查器</translation>
    </message>
    <message>
        <source>Property Editor</source>
        <translation>属性编辑器</translation>
    </message>
    <message>
        <source>Signals &amp;&amp; Slots Editor</source>
        <translation>信号与槽编辑器</translation>
    </message>
    <message>
        <source>Resource Editor</source>
        <translation>资源编辑器</translation>
    </message>
    <message>
        <source>Action Editor</source>
        <translation>动作编辑器</translation>
    </message>
</context>
<context>
    <name>Tabulon::EnumPropItem</name>
    <message>
        <source>All</source>
        <translation>全部</translation>
    </message>
    <message>
        <source>AllDirections</source>
        <translation>全部方向</translation>
    </message>
    <message>
        <source>AllLines</source>
        <translation>全部边线</translation>
    </message>
    <message>
        <source>Angle0</source>
        <translation>0°</translation>
    </message>
    <message>
        <source>Angle180</source>
        <translation>180°</translation>
    </message>
    <message>
        <source>Angle270</source>
        <translation>270°</translation>
    </message>
    <message>
        <source>Angle315</source>
        <translation>315°</translation>
    </message>
    <message>
        <source>Angle45</source>
        <translation>45°</translation>
    </message>
    <message>
        <source>Angle90</source>
        <translation>90°</translation>
    </message>
    <message>
        <source>BDiagPattern</source>
        <translation>反斜线</translation>
    </message>
    <message>
        <source>Band</source>
        <translation>报表带</translation>
    </message>
    <message>
        <source>Bar</source>
        <translation>柱形</translation>
    </message>
    <message>
        <source>Base64</source>
        <translation>Base64</translation>
    </message>
    <message>
        <source>Binary</source>
        <translation>二进制</translation>
    </message>
    <message>
        <source>BottomLine</source>
        <translation>下边线</translation>
    </message>
    <message>
        <source>CenterItemAlign</source>
        <translation>居中</translation>
    </message>
    <message>
        <source>CrossPattern</source>
        <translation>十字线</translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>自定义</translation>
    </message>
    <message>
        <source>DashDot</source>
        <translation>点划线</translation>
    </message>
    <message>
        <source>DashDotDot</source>
        <translation>双点划线</translation>
    </message>
    <message>
        <source>Dashed</source>
        <translation>虚线</translation>
    </message>
    <message>
        <source>Data</source>
        <translation>数据</translation>
    </message>
    <message>
        <source>DataFooter</source>
        <translation>数据页脚</translation>
    </message>
    <message>
        <source>DataHeader</source>
        <translation>数据页眉</translation>
    </message>
    <message>
        <source>DateTime</source>
        <translation>日期时间</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>默认</translation>
    </message>
    <message>
        <source>Dense1Pattern</source>
        <translation>密度1</translation>
    </message>
    <message>
        <source>Dense2Pattern</source>
        <translation>密度2</translation>
    </message>
    <message>
        <source>Dense3Pattern</source>
        <translation>密度3</translation>
    </message>
    <message>
        <source>Dense4Pattern</source>
        <translation>密度4</translation>
    </message>
    <message>
        <source>Dense5Pattern</source>
        <translation>密度5</translation>
    </message>
    <message>
        <source>Dense6Pattern</source>
        <translation>密度6</translation>
    </message>
    <message>
        <source>Dense7Pattern</source>
        <translation>密度7</translation>
    </message>
    <message>
        <source>DesignedItemAlign</source>
        <translation>按设计</translation>
    </message>
    <message>
        <source>Dot</source>
        <translation>点线</translation>
    </message>
    <message>
        <source>Double</source>
        <translation>数值</translation>
    </message>
    <message>
        <source>Doubled</source>
        <translation>双线</translation>
    </message>
    <message>
        <source>Ellipse</source>
        <translation>椭圆</translation>
    </message>
    <message>
        <source>FDiagPattern</source>
        <translation>斜线</translation>
    </message>
    <message>
        <source>Fixed</source>
        <translation>固定</translation>
    </message>
    <message>
        <source>GridLines</source>
        <translation>网格折线</translation>
    </message>
    <message>
        <source>GroupFooter</source>
        <translation>分组页脚</translation>
    </message>
    <message>
        <source>GroupHeader</source>
        <translation>分组页眉</translation>
    </message>
    <message>
        <source>Hex</source>
        <translation>十六进制</translation>
    </message>
    <message>
        <source>HorPattern</source>
        <translation>横线</translation>
    </message>
    <message>
        <source>Horizontal</source>
        <translation>水平</translation>
    </message>
    <message>
        <source>HorizontalBar</source>
        <translation>横向柱形</translation>
    </message>
    <message>
        <source>HorizontalLine</source>
        <translation>水平线</translation>
    </message>
    <message>
        <source>Inches</source>
        <translation>英寸</translation>
    </message>
    <message>
        <source>Landscape</source>
        <translation>横向</translation>
    </message>
    <message>
        <source>Layout</source>
        <translation>布局</translation>
    </message>
    <message>
        <source>LeftItemAlign</source>
        <translation>左对齐</translation>
    </message>
    <message>
        <source>LeftLine</source>
        <translation>左边线</translation>
    </message>
    <message>
        <source>LeftRight</source>
        <translation>从左到右</translation>
    </message>
    <message>
        <source>LegendAlignBottomCenter</source>
        <translation>底部居中</translation>
    </message>
    <message>
        <source>LegendAlignBottomLeft</source>
        <translation>底部居左</translation>
    </message>
    <message>
        <source>LegendAlignBottomRight</source>
        <translation>底部居右</translation>
    </message>
    <message>
        <source>LegendAlignRightBottom</source>
        <translation>右侧居下</translation>
    </message>
    <message>
        <source>LegendAlignRightCenter</source>
        <translation>右侧居中</translation>
    </message>
    <message>
        <source>LegendAlignRightTop</source>
        <translation>右侧居上</translation>
    </message>
    <message>
        <source>LegendLines</source>
        <translation>线条</translation>
    </message>
    <message>
        <source>LegendPoints</source>
        <translation>点</translation>
    </message>
    <message>
        <source>Line</source>
        <translation>折线</translation>
    </message>
    <message>
        <source>Lines</source>
        <translation>折线</translation>
    </message>
    <message>
        <source>MaxStringLength</source>
        <translation>最长行</translation>
    </message>
    <message>
        <source>MaxWordLength</source>
        <translation>最长词</translation>
    </message>
    <message>
        <source>Millimeters</source>
        <translation>毫米</translation>
    </message>
    <message>
        <source>NoBrush</source>
        <translation>无填充</translation>
    </message>
    <message>
        <source>NoLine</source>
        <translation>无线</translation>
    </message>
    <message>
        <source>NoStyle</source>
        <translation>无样式</translation>
    </message>
    <message>
        <source>None</source>
        <translation>无</translation>
    </message>
    <message>
        <source>NoneAutoWidth</source>
        <translation>不自动</translation>
    </message>
    <message>
        <source>OpaqueMode</source>
        <translation>不透明</translation>
    </message>
    <message>
        <source>Page</source>
        <translation>页面</translation>
    </message>
    <message>
        <source>PageFooter</source>
        <translation>页脚</translation>
    </message>
    <message>
        <source>PageHeader</source>
        <translation>页眉</translation>
    </message>
    <message>
        <source>ParentWidthItemAlign</source>
        <translation>与父项同宽</translation>
    </message>
    <message>
        <source>Pie</source>
        <translation>饼图</translation>
    </message>
    <message>
        <source>Portrait</source>
        <translation>纵向</translation>
    </message>
    <message>
        <source>Rectangle</source>
        <translation>矩形</translation>
    </message>
    <message>
        <source>ReportFooter</source>
        <translation>报表尾</translation>
    </message>
    <message>
        <source>ReportHeader</source>
        <translation>报表头</translation>
    </message>
    <message>
        <source>RightItemAlign</source>
        <translation>右对齐</translation>
    </message>
    <message>
        <source>RightLine</source>
        <translation>右边线</translation>
    </message>
    <message>
        <source>Scale</source>
        <translation>缩放</translation>
    </message>
    <message>
        <source>Solid</source>
        <translation>实线</translation>
    </message>
    <message>
        <source>SolidPattern</source>
        <translation>实心</translation>
    </message>
    <message>
        <source>Split</source>
        <translation>拆分</translation>
    </message>
    <message>
        <source>SubDetailBand</source>
        <translation>子明细</translation>
    </message>
    <message>
        <source>SubDetailFooter</source>
        <translation>子明细页脚</translation>
    </message>
    <message>
        <source>SubDetailHeader</source>
        <translation>子明细页眉</translation>
    </message>
    <message>
        <source>Table</source>
        <translation>表格</translation>
    </message>
    <message>
        <source>TearOffBand</source>
        <translation>撕页带</translation>
    </message>
    <message>
        <source>TitleAlignCenter</source>
        <translation>居中</translation>
    </message>
    <message>
        <source>TitleAlignLeft</source>
        <translation>居左</translation>
    </message>
    <message>
        <source>TitleAlignRight</source>
        <translation>居右</translation>
    </message>
    <message>
        <source>TopBotom</source>
        <translation>从上到下</translation>
    </message>
    <message>
        <source>TopLine</source>
        <translation>上边线</translation>
    </message>
    <message>
        <source>TransparentMode</source>
        <translation>透明</translation>
    </message>
    <message>
        <source>VerPattern</source>
        <translation>竖线</translation>
    </message>
    <message>
        <source>Vertical</source>
        <translation>垂直</translation>
    </message>
    <message>
        <source>VerticalBar</source>
        <translation>竖向柱形</translation>
    </message>
    <message>
        <source>VerticalLine</source>
        <translation>垂直线</translation>
    </message>
    <message>
        <source>VerticalUniform</source>
        <translation>垂直均匀</translation>
    </message>
    <message>
        <source>XAxis</source>
        <translation>X 轴</translation>
    </message>
    <message>
        <source>YAxis</source>
        <translation>Y 轴</translation>
    </message>
    <message>
        <source>NoPen</source>
        <translation>无线条</translation>
    </message>
    <message>
        <source>SolidLine</source>
        <translation>实线</translation>
    </message>
    <message>
        <source>DashLine</source>
        <translation>虚线</translation>
    </message>
    <message>
        <source>DotLine</source>
        <translation>点线</translation>
    </message>
    <message>
        <source>DashDotLine</source>
        <translation>点划线</translation>
    </message>
    <message>
        <source>DashDotDotLine</source>
        <translation>双点划线</translation>
    </message>
    <message>
        <source>CustomDashLine</source>
        <translation>自定义虚线</translation>
    </message>
    <message>
        <source>LeftToRight</source>
        <translation>从左到右</translation>
    </message>
    <message>
        <source>RightToLeft</source>
        <translation>从右到左</translation>
    </message>
    <message>
        <source>LayoutDirectionAuto</source>
        <translation>自动</translation>
    </message>
    <message>
        <source>BARCODE_DEFAULT</source>
        <translation>默认</translation>
    </message>
    <message>
        <source>BARCODE_BIND</source>
        <translation>上下边线</translation>
    </message>
    <message>
        <source>BARCODE_BOX</source>
        <translation>方框</translation>
    </message>
    <message>
        <source>DATA_INPUT_MODE</source>
        <translation>数据</translation>
    </message>
    <message>
        <source>UNICODE_INPUT_MODE</source>
        <translation>Unicode 文本</translation>
    </message>
    <message>
        <source>GS1_INPUT_MODE</source>
        <translation>GS1 数据</translation>
    </message>
    <message>
        <source>KANJI_INPUT_MODE</source>
        <translation>日文汉字</translation>
    </message>
    <message>
        <source>SJIS_INPUT_MODE</source>
        <translation>Shift JIS 文本</translation>
    </message>
    <message>
        <source>LinearGradientPattern</source>
        <translation>线性渐变</translation>
    </message>
    <message>
        <source>RadialGradientPattern</source>
        <translation>径向渐变</translation>
    </message>
    <message>
        <source>ConicalGradientPattern</source>
        <translation>锥形渐变</translation>
    </message>
    <message>
        <source>TexturePattern</source>
        <translation>纹理</translation>
    </message>
    <message>
        <source>DiagCrossPattern</source>
        <translation>斜交叉线</translation>
    </message>
</context>
<context>
    <name>Tabulon::FlagsPropItem</name>
    <message>
        <source>NoLine</source>
        <translation>无线</translation>
    </message>
    <message>
        <source>TopLine</source>
        <translation>上边线</translation>
    </message>
    <message>
        <source>BottomLine</source>
        <translation>下边线</translation>
    </message>
    <message>
        <source>LeftLine</source>
        <translation>左边线</translation>
    </message>
    <message>
        <source>RightLine</source>
        <translation>右边线</translation>
    </message>
    <message>
        <source>AllLines</source>
        <translation>全部边线</translation>
    </message>
    <message>
        <source>HorizontalLine</source>
        <translation>水平线</translation>
    </message>
    <message>
        <source>VerticalLine</source>
        <translation>垂直线</translation>
    </message>
</context>
<context>
    <name>Tabulon::FontEditorWidget</name>
    <message>
        <source>Font bold</source>
        <translation>粗体</translation>
    </message>
    <message>
        <source>Font Italic</source>
        <translation>斜体</translation>
    </message>
    <message>
        <source>Font Underline</source>
        <translation>下划线</translation>
    </message>
</context>
<context>
    <name>Tabulon::FontPropItem</name>
    <message>
        <source>family</source>
        <translation>字体族</translation>
    </message>
    <message>
        <source>size</source>
        <translation>字号</translation>
    </message>
    <message>
        <source>bold</source>
        <translation>粗体</translation>
    </message>
    <message>
        <source>italic</source>
        <translation>斜体</translation>
    </message>
    <message>
        <source>underline</source>
        <translation>下划线</translation>
    </message>
</context>
<context>
    <name>Tabulon::GroupBandFooter</name>
    <message>
        <source>GroupFooter</source>
        <translation>分组页脚</translation>
    </message>
</context>
<context>
    <name>Tabulon::GroupBandHeader</name>
    <message>
        <source>GroupHeader</source>
        <translation>分组页眉</translation>
    </message>
    <message>
        <source>Group field not found</source>
        <translation>未找到分组字段</translation>
    </message>
    <message>
        <source>Datasource &quot;%1&quot; not found!</source>
        <translation>未找到数据源“%1”！</translation>
    </message>
</context>
<context>
    <name>Tabulon::GroupFunction</name>
    <message>
        <source>Variable &quot;%1&quot; not found</source>
        <translation>未找到变量“%1”</translation>
    </message>
    <message>
        <source>Field &quot;%1&quot; not found</source>
        <translation>未找到字段“%1”</translation>
    </message>
    <message>
        <source>Wrong script syntax &quot;%1&quot; </source>
        <translation>脚本语法错误“%1” </translation>
    </message>
    <message>
        <source>Item &quot;%1&quot; not found</source>
        <translation>未找到项目“%1”</translation>
    </message>
</context>
<context>
    <name>Tabulon::ImageItem</name>
    <message>
        <source>Ext.</source>
        <translation>扩展</translation>
    </message>
    <message>
        <source>The picture of &quot;%1&quot; is not drawn: %2</source>
        <translation>“%1”的图片不予绘制：%2</translation>
    </message>
    <message>
        <source>Image</source>
        <translation>图像</translation>
    </message>
    <message>
        <source>Images (*.gif *.icns *.ico *.jpeg *.tga *.tiff *.wbmp *.webp *.png *.jpg *.bmp);;All(*.*)</source>
        <translation>图像 (*.gif *.icns *.ico *.jpeg *.tga *.tiff *.wbmp *.webp *.png *.jpg *.bmp);;全部 (*.*)</translation>
    </message>
</context>
<context>
    <name>Tabulon::ItemLocationPropItem</name>
    <message>
        <source>Band</source>
        <translation>报表带</translation>
    </message>
    <message>
        <source>Page</source>
        <translation>页面</translation>
    </message>
</context>
<context>
    <name>Tabulon::ItemsAlignmentEditorWidget</name>
    <message>
        <source>Bring to top</source>
        <translation>置于顶层</translation>
    </message>
    <message>
        <source>Send to back</source>
        <translation>置于底层</translation>
    </message>
    <message>
        <source>Align to left</source>
        <translation>左对齐</translation>
    </message>
    <message>
        <source>Align to right</source>
        <translation>右对齐</translation>
    </message>
    <message>
        <source>Align to vertical center</source>
        <translation>垂直居中对齐</translation>
    </message>
    <message>
        <source>Align to top</source>
        <translation>顶端对齐</translation>
    </message>
    <message>
        <source>Align to bottom</source>
        <translation>底端对齐</translation>
    </message>
    <message>
        <source>Align to horizontal center</source>
        <translation>水平居中对齐</translation>
    </message>
    <message>
        <source>Set same height</source>
        <translation>设为相同高度</translation>
    </message>
    <message>
        <source>Set same width</source>
        <translation>设为相同宽度</translation>
    </message>
</context>
<context>
    <name>Tabulon::ItemsBordersEditorWidget</name>
    <message>
        <source>Top line</source>
        <translation>上边线</translation>
    </message>
    <message>
        <source>Bottom line</source>
        <translation>下边线</translation>
    </message>
    <message>
        <source>Left line</source>
        <translation>左边线</translation>
    </message>
    <message>
        <source>Right line</source>
        <translation>右边线</translation>
    </message>
    <message>
        <source>No borders</source>
        <translation>无边框</translation>
    </message>
    <message>
        <source>All borders</source>
        <translation>全部边框</translation>
    </message>
    <message>
        <source>Edit border</source>
        <translation>编辑边框</translation>
    </message>
</context>
<context>
    <name>Tabulon::LanguageSelectDialog</name>
    <message>
        <source>Dialog</source>
        <translation>对话框</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>语言</translation>
    </message>
</context>
<context>
    <name>Tabulon::MasterDetailProxyModel</name>
    <message>
        <source>Field: &quot;%1&quot; not found in &quot;%2&quot; master datasource</source>
        <translation>在主数据源“%2”中未找到字段“%1”</translation>
    </message>
    <message>
        <source>Field: &quot;%1&quot; not found in &quot;%2&quot; child datasource</source>
        <translation>在子数据源“%2”中未找到字段“%1”</translation>
    </message>
</context>
<context>
    <name>Tabulon::ModelToDataSource</name>
    <message>
        <source>model is destroyed</source>
        <translation>模型已销毁</translation>
    </message>
</context>
<context>
    <name>Tabulon::ObjectBrowser</name>
    <message>
        <source>Objects</source>
        <translation>对象</translation>
    </message>
</context>
<context>
    <name>Tabulon::ObjectInspectorWidget</name>
    <message>
        <source>Filter</source>
        <translation>筛选</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>清除</translation>
    </message>
    <message>
        <source>Translate properties</source>
        <translation>翻译属性名</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
</context>
<context>
    <name>Tabulon::PDFExporter</name>
    <message>
        <source>There are no pages to export</source>
        <translation>没有可导出的页面</translation>
    </message>
    <message>
        <source>Export to PDF</source>
        <translation>导出为 PDF</translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; could not be written: %2</source>
        <translation>无法写入文件“%1”：%2</translation>
    </message>
    <message>
        <source>the disk is full or the file was cut short</source>
        <translation>磁盘已满或文件不完整</translation>
    </message>
    <message>
        <source>it is a folder</source>
        <translation>它是一个文件夹</translation>
    </message>
</context>
<context>
    <name>Tabulon::PageDesignIntf</name>
    <message>
        <source>Attention!</source>
        <translation>注意！</translation>
    </message>
    <message>
        <source>Selected elements have different parent containers</source>
        <translation>所选元素属于不同的父容器</translation>
    </message>
</context>
<context>
    <name>Tabulon::PageEditor</name>
    <message>
        <source> mm</source>
        <translation> 毫米</translation>
    </message>
    <message>
        <source>Page setup</source>
        <translation>页面设置</translation>
    </message>
    <message>
        <source>Paper</source>
        <translation>纸张</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>格式</translation>
    </message>
    <message>
        <source>Width:</source>
        <translation>宽度：</translation>
    </message>
    <message>
        <source>Height:</source>
        <translation>高度：</translation>
    </message>
    <message>
        <source>Dimension</source>
        <translation>尺寸</translation>
    </message>
    <message>
        <source>Portrait</source>
        <translation>纵向</translation>
    </message>
    <message>
        <source>Landscape</source>
        <translation>横向</translation>
    </message>
    <message>
        <source>Orientation</source>
        <translation>方向</translation>
    </message>
    <message>
        <source>Margins</source>
        <translation>边距</translation>
    </message>
    <message>
        <source>Top:</source>
        <translation>上：</translation>
    </message>
    <message>
        <source>Left:</source>
        <translation>左：</translation>
    </message>
    <message>
        <source>Right:</source>
        <translation>右：</translation>
    </message>
    <message>
        <source>Bottom:</source>
        <translation>下：</translation>
    </message>
    <message>
        <source>Drop printer margins</source>
        <translation>忽略打印机边距</translation>
    </message>
    <message>
        <source>Other</source>
        <translation>其他</translation>
    </message>
    <message>
        <source>Endless Height</source>
        <translation>无限高度</translation>
    </message>
    <message>
        <source>Extended Height:</source>
        <translation>扩展高度：</translation>
    </message>
    <message>
        <source>Height options</source>
        <translation>高度选项</translation>
    </message>
    <message>
        <source>Full page</source>
        <translation>整页</translation>
    </message>
</context>
<context>
    <name>Tabulon::PageFooter</name>
    <message>
        <source>Page Footer</source>
        <translation>页脚</translation>
    </message>
    <message>
        <source>Print on first page</source>
        <translation>在首页打印</translation>
    </message>
    <message>
        <source>Print on last page</source>
        <translation>在末页打印</translation>
    </message>
</context>
<context>
    <name>Tabulon::PageHeader</name>
    <message>
        <source>Page Header</source>
        <translation>页眉</translation>
    </message>
</context>
<context>
    <name>Tabulon::PageSpool</name>
    <message>
        <source>The rendered pages cannot be written to &quot;%1&quot;: %2</source>
        <translation>无法将已生成的页面写入“%1”：%2</translation>
    </message>
    <message>
        <source>The rendered pages cannot be read back from &quot;%1&quot;</source>
        <translation>无法从“%1”读回已生成的页面</translation>
    </message>
</context>
<context>
    <name>Tabulon::PdfTextLayer</name>
    <message>
        <source>its text could not be made searchable: %1</source>
        <translation>无法使其文字可检索：%1</translation>
    </message>
    <message>
        <source>the file does not end as a PDF</source>
        <translation>文件的结尾不是 PDF 文件的结尾</translation>
    </message>
</context>
<context>
    <name>Tabulon::PreviewReportWidget</name>
    <message>
        <source>The pages did not reach the printer or the file.</source>
        <translation>页面未能送达打印机或文件。</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>%1 file name</source>
        <translation>%1 文件名</translation>
    </message>
    <message>
        <source>Report file name</source>
        <translation>报表文件名</translation>
    </message>
    <message>
        <source>The report could not be saved to %1.</source>
        <translation>报表无法保存到 %1。</translation>
    </message>
</context>
<context>
    <name>Tabulon::PreviewReportWindow</name>
    <message>
        <source>Printing</source>
        <translation>正在打印</translation>
    </message>
    <message>
        <source>Page: </source>
        <translation>页：</translation>
    </message>
    <message>
        <source>Font</source>
        <translation>字体</translation>
    </message>
    <message>
        <source>Text align</source>
        <translation>文本对齐</translation>
    </message>
    <message>
        <source> of %1</source>
        <translation> / %1</translation>
    </message>
    <message>
        <source>Attention</source>
        <translation>注意</translation>
    </message>
    <message>
        <source>The printing is in process</source>
        <translation>正在打印</translation>
    </message>
</context>
<context>
    <name>Tabulon::ProxyHolder</name>
    <message>
        <source>Master datasouce &quot;%1&quot; not found!</source>
        <translation>未找到主数据源“%1”！</translation>
    </message>
    <message>
        <source>Child</source>
        <translation>子项</translation>
    </message>
    <message>
        <source> and child </source>
        <translation> 与子数据源 </translation>
    </message>
    <message>
        <source>datasouce &quot;%1&quot; not found!</source>
        <translation>未找到数据源“%1”！</translation>
    </message>
    <message>
        <source>Datasource has been invalidated</source>
        <translation>数据源已失效</translation>
    </message>
</context>
<context>
    <name>Tabulon::QObjectPropertyModel</name>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Property Name</source>
        <translation>属性名</translation>
    </message>
    <message>
        <source>Property value</source>
        <translation>属性值</translation>
    </message>
    <message>
        <source>adaptFontToSize</source>
        <translation>字体适应大小</translation>
    </message>
    <message>
        <source>alignment</source>
        <translation>对齐</translation>
    </message>
    <message>
        <source>allowHTML</source>
        <translation>允许HTML</translation>
    </message>
    <message>
        <source>allowHTMLInFields</source>
        <translation>字段中允许HTML</translation>
    </message>
    <message>
        <source>alternateBackgroundColor</source>
        <translation>交替背景色</translation>
    </message>
    <message>
        <source>angle</source>
        <translation>角度</translation>
    </message>
    <message>
        <source>autoHeight</source>
        <translation>自动高度</translation>
    </message>
    <message>
        <source>autoSize</source>
        <translation>自动大小</translation>
    </message>
    <message>
        <source>autoWidth</source>
        <translation>自动宽度</translation>
    </message>
    <message>
        <source>autoconnect</source>
        <translation>自动连接</translation>
    </message>
    <message>
        <source>backgroundBrushStyle</source>
        <translation>背景画刷样式</translation>
    </message>
    <message>
        <source>backgroundColor</source>
        <translation>背景色</translation>
    </message>
    <message>
        <source>backgroundMode</source>
        <translation>背景模式</translation>
    </message>
    <message>
        <source>backgroundOpacity</source>
        <translation>背景不透明度</translation>
    </message>
    <message>
        <source>bandIndex</source>
        <translation>报表带序号</translation>
    </message>
    <message>
        <source>barcodeType</source>
        <translation>条码类型</translation>
    </message>
    <message>
        <source>barcodeWidth</source>
        <translation>条码宽度</translation>
    </message>
    <message>
        <source>baseItemPadding</source>
        <translation>项目基本内边距</translation>
    </message>
    <message>
        <source>borderColor</source>
        <translation>边框颜色</translation>
    </message>
    <message>
        <source>borderLineSize</source>
        <translation>边框线宽</translation>
    </message>
    <message>
        <source>borderStyle</source>
        <translation>边框样式</translation>
    </message>
    <message>
        <source>borderType</source>
        <translation>边框类型</translation>
    </message>
    <message>
        <source>borderWidth</source>
        <translation>边框宽度</translation>
    </message>
    <message>
        <source>borders</source>
        <translation>边框</translation>
    </message>
    <message>
        <source>bottomMargin</source>
        <translation>下边距</translation>
    </message>
    <message>
        <source>calculateAxisScale</source>
        <translation>计算坐标轴刻度</translation>
    </message>
    <message>
        <source>center</source>
        <translation>居中</translation>
    </message>
    <message>
        <source>chartTitle</source>
        <translation>图表标题</translation>
    </message>
    <message>
        <source>chartType</source>
        <translation>图表类型</translation>
    </message>
    <message>
        <source>child</source>
        <translation>子项</translation>
    </message>
    <message>
        <source>children</source>
        <translation>子项</translation>
    </message>
    <message>
        <source>color</source>
        <translation>颜色</translation>
    </message>
    <message>
        <source>columnsCount</source>
        <translation>列数</translation>
    </message>
    <message>
        <source>columnsFillDirection</source>
        <translation>列填充方向</translation>
    </message>
    <message>
        <source>condition</source>
        <translation>条件</translation>
    </message>
    <message>
        <source>connectionName</source>
        <translation>连接名称</translation>
    </message>
    <message>
        <source>connections</source>
        <translation>连接</translation>
    </message>
    <message>
        <source>content</source>
        <translation>内容</translation>
    </message>
    <message>
        <source>cornerRadius</source>
        <translation>圆角半径</translation>
    </message>
    <message>
        <source>csvText</source>
        <translation>CSV文本</translation>
    </message>
    <message>
        <source>csvs</source>
        <translation>CSV数据</translation>
    </message>
    <message>
        <source>dataType</source>
        <translation>数据类型</translation>
    </message>
    <message>
        <source>databaseName</source>
        <translation>数据库名称</translation>
    </message>
    <message>
        <source>datasource</source>
        <translation>数据源</translation>
    </message>
    <message>
        <source>description</source>
        <translation>说明</translation>
    </message>
    <message>
        <source>detail</source>
        <translation>明细</translation>
    </message>
    <message>
        <source>dialogs</source>
        <translation>对话框</translation>
    </message>
    <message>
        <source>drawLegendBorder</source>
        <translation>绘制图例边框</translation>
    </message>
    <message>
        <source>drawPoints</source>
        <translation>绘制数据点</translation>
    </message>
    <message>
        <source>driver</source>
        <translation>驱动</translation>
    </message>
    <message>
        <source>dropPrinterMargins</source>
        <translation>忽略打印机边距</translation>
    </message>
    <message>
        <source>endlessHeight</source>
        <translation>无限高度</translation>
    </message>
    <message>
        <source>excels</source>
        <translation>Excel数据</translation>
    </message>
    <message>
        <source>extendedHeight</source>
        <translation>扩展高度</translation>
    </message>
    <message>
        <source>field</source>
        <translation>字段</translation>
    </message>
    <message>
        <source>fields</source>
        <translation>字段</translation>
    </message>
    <message>
        <source>filePath</source>
        <translation>文件路径</translation>
    </message>
    <message>
        <source>fillInSecondPass</source>
        <translation>第二遍填充</translation>
    </message>
    <message>
        <source>fillPage</source>
        <translation>填满页面</translation>
    </message>
    <message>
        <source>firstRowIsHeader</source>
        <translation>首行为表头</translation>
    </message>
    <message>
        <source>followTo</source>
        <translation>后续于</translation>
    </message>
    <message>
        <source>font</source>
        <translation>字体</translation>
    </message>
    <message>
        <source>fontColor</source>
        <translation>字体颜色</translation>
    </message>
    <message>
        <source>fontLetterSpacing</source>
        <translation>字间距</translation>
    </message>
    <message>
        <source>foregroundColor</source>
        <translation>前景色</translation>
    </message>
    <message>
        <source>foregroundOpacity</source>
        <translation>前景不透明度</translation>
    </message>
    <message>
        <source>format</source>
        <translation>格式</translation>
    </message>
    <message>
        <source>fullPage</source>
        <translation>整页</translation>
    </message>
    <message>
        <source>geometry</source>
        <translation>几何</translation>
    </message>
    <message>
        <source>geometryLocked</source>
        <translation>锁定几何</translation>
    </message>
    <message>
        <source>gridChartLines</source>
        <translation>图表网格线</translation>
    </message>
    <message>
        <source>gridStep</source>
        <translation>网格间距</translation>
    </message>
    <message>
        <source>groupFieldName</source>
        <translation>分组字段名</translation>
    </message>
    <message>
        <source>hideEmptyItems</source>
        <translation>隐藏空项目</translation>
    </message>
    <message>
        <source>hideIfEmpty</source>
        <translation>为空时隐藏</translation>
    </message>
    <message>
        <source>hideText</source>
        <translation>隐藏文本</translation>
    </message>
    <message>
        <source>horizontalAxisOnTop</source>
        <translation>横轴在上</translation>
    </message>
    <message>
        <source>host</source>
        <translation>主机</translation>
    </message>
    <message>
        <source>image</source>
        <translation>图像</translation>
    </message>
    <message>
        <source>initScript</source>
        <translation>初始化脚本</translation>
    </message>
    <message>
        <source>inputMode</source>
        <translation>输入模式</translation>
    </message>
    <message>
        <source>isExtendedInDesignMode</source>
        <translation>设计时展开</translation>
    </message>
    <message>
        <source>isMandatory</source>
        <translation>必填</translation>
    </message>
    <message>
        <source>isMaximumAutomatic</source>
        <translation>自动最大值</translation>
    </message>
    <message>
        <source>isMinimumAutomatic</source>
        <translation>自动最小值</translation>
    </message>
    <message>
        <source>isStepAutomatic</source>
        <translation>自动步长</translation>
    </message>
    <message>
        <source>isVisible</source>
        <translation>可见</translation>
    </message>
    <message>
        <source>itemAlign</source>
        <translation>项目对齐</translation>
    </message>
    <message>
        <source>itemLocation</source>
        <translation>项目位置</translation>
    </message>
    <message>
        <source>keepAspectRatio</source>
        <translation>保持宽高比</translation>
    </message>
    <message>
        <source>keepBottomSpace</source>
        <translation>保留底部空白</translation>
    </message>
    <message>
        <source>keepDBCredentials</source>
        <translation>保存数据库凭据</translation>
    </message>
    <message>
        <source>keepFooterTogether</source>
        <translation>页脚不分页</translation>
    </message>
    <message>
        <source>keepGroupTogether</source>
        <translation>分组不分页</translation>
    </message>
    <message>
        <source>keepSubdetailTogether</source>
        <translation>子明细不分页</translation>
    </message>
    <message>
        <source>keepTopSpace</source>
        <translation>保留顶部空白</translation>
    </message>
    <message>
        <source>labelsColumn</source>
        <translation>标签列</translation>
    </message>
    <message>
        <source>labelsField</source>
        <translation>标签字段</translation>
    </message>
    <message>
        <source>layoutSpacing</source>
        <translation>布局间距</translation>
    </message>
    <message>
        <source>layoutType</source>
        <translation>布局类型</translation>
    </message>
    <message>
        <source>leftMargin</source>
        <translation>左边距</translation>
    </message>
    <message>
        <source>legendAlign</source>
        <translation>图例对齐</translation>
    </message>
    <message>
        <source>legendStyle</source>
        <translation>图例样式</translation>
    </message>
    <message>
        <source>lineSpacing</source>
        <translation>行距</translation>
    </message>
    <message>
        <source>lineWidth</source>
        <translation>线宽</translation>
    </message>
    <message>
        <source>manualMaximum</source>
        <translation>手动最大值</translation>
    </message>
    <message>
        <source>manualMinimum</source>
        <translation>手动最小值</translation>
    </message>
    <message>
        <source>manualStep</source>
        <translation>手动步长</translation>
    </message>
    <message>
        <source>margin</source>
        <translation>边距</translation>
    </message>
    <message>
        <source>master</source>
        <translation>主数据源</translation>
    </message>
    <message>
        <source>maxScalePercent</source>
        <translation>最大缩放百分比</translation>
    </message>
    <message>
        <source>mixWithPriorPage</source>
        <translation>与上一页合并</translation>
    </message>
    <message>
        <source>name</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>notPrintIfEmpty</source>
        <translation>为空时不打印</translation>
    </message>
    <message>
        <source>objectName</source>
        <translation>对象名称</translation>
    </message>
    <message>
        <source>oldPrintMode</source>
        <translation>旧打印模式</translation>
    </message>
    <message>
        <source>opacity</source>
        <translation>不透明度</translation>
    </message>
    <message>
        <source>pageIsTOC</source>
        <translation>目录页</translation>
    </message>
    <message>
        <source>pageOrientation</source>
        <translation>页面方向</translation>
    </message>
    <message>
        <source>pageSize</source>
        <translation>纸张大小</translation>
    </message>
    <message>
        <source>pages</source>
        <translation>页面</translation>
    </message>
    <message>
        <source>parentBand</source>
        <translation>父报表带</translation>
    </message>
    <message>
        <source>parentName</source>
        <translation>父名称</translation>
    </message>
    <message>
        <source>password</source>
        <translation>密码</translation>
    </message>
    <message>
        <source>penStyle</source>
        <translation>画笔样式</translation>
    </message>
    <message>
        <source>port</source>
        <translation>端口</translation>
    </message>
    <message>
        <source>preferredType</source>
        <translation>首选类型</translation>
    </message>
    <message>
        <source>printAlways</source>
        <translation>总是打印</translation>
    </message>
    <message>
        <source>printBeforePageHeader</source>
        <translation>在页眉前打印</translation>
    </message>
    <message>
        <source>printBehavior</source>
        <translation>打印方式</translation>
    </message>
    <message>
        <source>printIfEmpty</source>
        <translation>为空时打印</translation>
    </message>
    <message>
        <source>printOnFirstPage</source>
        <translation>在首页打印</translation>
    </message>
    <message>
        <source>printOnLastPage</source>
        <translation>在末页打印</translation>
    </message>
    <message>
        <source>printable</source>
        <translation>可打印</translation>
    </message>
    <message>
        <source>printerName</source>
        <translation>打印机名称</translation>
    </message>
    <message>
        <source>queries</source>
        <translation>查询</translation>
    </message>
    <message>
        <source>queryName</source>
        <translation>查询名称</translation>
    </message>
    <message>
        <source>queryText</source>
        <translation>查询文本</translation>
    </message>
    <message>
        <source>removeGap</source>
        <translation>去除间隙</translation>
    </message>
    <message>
        <source>repeatOnEachRow</source>
        <translation>每行重复</translation>
    </message>
    <message>
        <source>replaceCRwithBR</source>
        <translation>换行替换为BR</translation>
    </message>
    <message>
        <source>reprintOnEachPage</source>
        <translation>每页重复打印</translation>
    </message>
    <message>
        <source>resetPageNumber</source>
        <translation>重置页码</translation>
    </message>
    <message>
        <source>resourcePath</source>
        <translation>资源路径</translation>
    </message>
    <message>
        <source>reverseDirection</source>
        <translation>反向</translation>
    </message>
    <message>
        <source>rightMargin</source>
        <translation>右边距</translation>
    </message>
    <message>
        <source>scale</source>
        <translation>缩放</translation>
    </message>
    <message>
        <source>securityLevel</source>
        <translation>安全级别</translation>
    </message>
    <message>
        <source>separator</source>
        <translation>分隔符</translation>
    </message>
    <message>
        <source>series</source>
        <translation>数据系列</translation>
    </message>
    <message>
        <source>seriesLineWidth</source>
        <translation>系列线宽</translation>
    </message>
    <message>
        <source>setPageSizeToPrinter</source>
        <translation>按纸张设置打印机</translation>
    </message>
    <message>
        <source>shadow</source>
        <translation>阴影</translation>
    </message>
    <message>
        <source>shape</source>
        <translation>形状</translation>
    </message>
    <message>
        <source>shapeBrush</source>
        <translation>形状画刷</translation>
    </message>
    <message>
        <source>shapeBrushColor</source>
        <translation>形状画刷颜色</translation>
    </message>
    <message>
        <source>shapeColor</source>
        <translation>形状颜色</translation>
    </message>
    <message>
        <source>sheetName</source>
        <translation>工作表名称</translation>
    </message>
    <message>
        <source>shiftItems</source>
        <translation>移动项目</translation>
    </message>
    <message>
        <source>showLegend</source>
        <translation>显示图例</translation>
    </message>
    <message>
        <source>sliceLastRow</source>
        <translation>拆分末行</translation>
    </message>
    <message>
        <source>splittable</source>
        <translation>可拆分</translation>
    </message>
    <message>
        <source>startFromNewPage</source>
        <translation>从新页开始</translation>
    </message>
    <message>
        <source>startNewPage</source>
        <translation>另起新页</translation>
    </message>
    <message>
        <source>stretchToMaxHeight</source>
        <translation>拉伸到最大高度</translation>
    </message>
    <message>
        <source>subproxies</source>
        <translation>子代理</translation>
    </message>
    <message>
        <source>subqueries</source>
        <translation>子查询</translation>
    </message>
    <message>
        <source>suppressFieldAndVarError</source>
        <translation>不提示字段和变量错误</translation>
    </message>
    <message>
        <source>testValue</source>
        <translation>测试值</translation>
    </message>
    <message>
        <source>textIndent</source>
        <translation>首行缩进</translation>
    </message>
    <message>
        <source>textLayoutDirection</source>
        <translation>文字方向</translation>
    </message>
    <message>
        <source>titleAlign</source>
        <translation>标题对齐</translation>
    </message>
    <message>
        <source>titleFont</source>
        <translation>标题字体</translation>
    </message>
    <message>
        <source>topMargin</source>
        <translation>上边距</translation>
    </message>
    <message>
        <source>translation</source>
        <translation>翻译</translation>
    </message>
    <message>
        <source>trimValue</source>
        <translation>去除首尾空白</translation>
    </message>
    <message>
        <source>underlineLineSize</source>
        <translation>下划线线宽</translation>
    </message>
    <message>
        <source>underlines</source>
        <translation>下划线</translation>
    </message>
    <message>
        <source>units</source>
        <translation>单位</translation>
    </message>
    <message>
        <source>useAlternateBackgroundColor</source>
        <translation>使用交替背景色</translation>
    </message>
    <message>
        <source>useExternalPainter</source>
        <translation>使用外部绘制</translation>
    </message>
    <message>
        <source>userName</source>
        <translation>用户名</translation>
    </message>
    <message>
        <source>vWhitespace</source>
        <translation>垂直空白</translation>
    </message>
    <message>
        <source>value</source>
        <translation>值</translation>
    </message>
    <message>
        <source>valueType</source>
        <translation>值类型</translation>
    </message>
    <message>
        <source>valuesColumn</source>
        <translation>数值列</translation>
    </message>
    <message>
        <source>variable</source>
        <translation>变量</translation>
    </message>
    <message>
        <source>variables</source>
        <translation>变量</translation>
    </message>
    <message>
        <source>watermark</source>
        <translation>水印</translation>
    </message>
    <message>
        <source>whitespace</source>
        <translation>空白</translation>
    </message>
    <message>
        <source>xAxisColumn</source>
        <translation>X轴列</translation>
    </message>
    <message>
        <source>xAxisField</source>
        <translation>X轴字段</translation>
    </message>
    <message>
        <source>zOrder</source>
        <translation>层次</translation>
    </message>
    <message>
        <source>option3</source>
        <translation>选项 3</translation>
    </message>
    <message>
        <source>pdf417CodeWords</source>
        <translation>PDF417 码字数</translation>
    </message>
    <message>
        <source>xAxisSettings</source>
        <translation>X 轴设置</translation>
    </message>
    <message>
        <source>yAxisSettings</source>
        <translation>Y 轴设置</translation>
    </message>
</context>
<context>
    <name>Tabulon::QueryHolder</name>
    <message>
        <source>Invalid connection! %1</source>
        <translation>连接无效！%1</translation>
    </message>
</context>
<context>
    <name>Tabulon::RectPropItem</name>
    <message>
        <source>x</source>
        <translation>横坐标</translation>
    </message>
    <message>
        <source>y</source>
        <translation>纵坐标</translation>
    </message>
    <message>
        <source>width</source>
        <translation>宽度</translation>
    </message>
    <message>
        <source>height</source>
        <translation>高度</translation>
    </message>
</context>
<context>
    <name>Tabulon::ReportDesignWidget</name>
    <message>
        <source>Script</source>
        <translation>脚本</translation>
    </message>
    <message>
        <source>Translations</source>
        <translation>翻译</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Report file name</source>
        <translation>报表文件名</translation>
    </message>
    <message>
        <source>Wrong file format</source>
        <translation>文件格式错误</translation>
    </message>
    <message>
        <source>The report could not be saved to &quot;%1&quot;: %2</source>
        <translation>报表无法保存到“%1”：%2</translation>
    </message>
    <message>
        <source>Report files (*.tbxml);; All files (*)</source>
        <translation>报表文件 (*.tbxml);;所有文件 (*)</translation>
    </message>
</context>
<context>
    <name>Tabulon::ReportDesignWindow</name>
    <message>
        <source>报表设计工具</source>
        <translation>报表设计工具</translation>
    </message>
    <message>
        <source>New Report</source>
        <translation>新建报表</translation>
    </message>
    <message>
        <source>New Report Page</source>
        <translation>新建报表页</translation>
    </message>
    <message>
        <source>Delete Report Page</source>
        <translation>删除报表页</translation>
    </message>
    <message>
        <source>Edit Mode</source>
        <translation>编辑模式</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>撤销</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>重做</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>复制</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>粘贴</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>剪切</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Use grid</source>
        <translation>使用网格</translation>
    </message>
    <message>
        <source>Use magnet</source>
        <translation>使用磁吸</translation>
    </message>
    <message>
        <source>Text Item</source>
        <translation>文本项</translation>
    </message>
    <message>
        <source>Save Report</source>
        <translation>保存报表</translation>
    </message>
    <message>
        <source>Save Report As</source>
        <translation>报表另存为</translation>
    </message>
    <message>
        <source>Load Report</source>
        <translation>打开报表</translation>
    </message>
    <message>
        <source>Delete item</source>
        <translation>删除项目</translation>
    </message>
    <message>
        <source>Zoom In</source>
        <translation>放大</translation>
    </message>
    <message>
        <source>Zoom Out</source>
        <translation>缩小</translation>
    </message>
    <message>
        <source>Render Report</source>
        <translation>生成报表</translation>
    </message>
    <message>
        <source>Edit layouts mode</source>
        <translation>布局编辑模式</translation>
    </message>
    <message>
        <source>Horizontal layout</source>
        <translation>水平布局</translation>
    </message>
    <message>
        <source>Vertical layout</source>
        <translation>垂直布局</translation>
    </message>
    <message>
        <source>Hide left panel | Alt+L</source>
        <translation>隐藏左侧面板 | Alt+L</translation>
    </message>
    <message>
        <source>Hide right panel | Alt+R</source>
        <translation>隐藏右侧面板 | Alt+R</translation>
    </message>
    <message>
        <source>Delete dialog</source>
        <translation>删除对话框</translation>
    </message>
    <message>
        <source>Add new dialog</source>
        <translation>添加新对话框</translation>
    </message>
    <message>
        <source>Lock selected items</source>
        <translation>锁定所选项目</translation>
    </message>
    <message>
        <source>Unlock selected items</source>
        <translation>解锁所选项目</translation>
    </message>
    <message>
        <source>Select one level items</source>
        <translation>选择同一层级的项目</translation>
    </message>
    <message>
        <source>File</source>
        <translation>文件</translation>
    </message>
    <message>
        <source>Recent Files</source>
        <translation>最近的文件</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>编辑</translation>
    </message>
    <message>
        <source>View</source>
        <translation>视图</translation>
    </message>
    <message>
        <source>Report bands</source>
        <translation>报表带</translation>
    </message>
    <message>
        <source>Report Header</source>
        <translation>报表头</translation>
    </message>
    <message>
        <source>Report Footer</source>
        <translation>报表尾</translation>
    </message>
    <message>
        <source>Page Header</source>
        <translation>页眉</translation>
    </message>
    <message>
        <source>Page Footer</source>
        <translation>页脚</translation>
    </message>
    <message>
        <source>Data</source>
        <translation>数据</translation>
    </message>
    <message>
        <source>Data Header</source>
        <translation>数据页眉</translation>
    </message>
    <message>
        <source>Data Footer</source>
        <translation>数据页脚</translation>
    </message>
    <message>
        <source>SubDetail</source>
        <translation>子明细</translation>
    </message>
    <message>
        <source>SubDetailHeader</source>
        <translation>子明细页眉</translation>
    </message>
    <message>
        <source>SubDetailFooter</source>
        <translation>子明细页脚</translation>
    </message>
    <message>
        <source>GroupHeader</source>
        <translation>分组页眉</translation>
    </message>
    <message>
        <source>GroupFooter</source>
        <translation>分组页脚</translation>
    </message>
    <message>
        <source>Tear-off Band</source>
        <translation>撕页带</translation>
    </message>
    <message>
        <source>Main Tools</source>
        <translation>主工具栏</translation>
    </message>
    <message>
        <source>Font</source>
        <translation>字体</translation>
    </message>
    <message>
        <source>Text alignment</source>
        <translation>文本对齐</translation>
    </message>
    <message>
        <source>Items alignment</source>
        <translation>项目对齐</translation>
    </message>
    <message>
        <source>Borders</source>
        <translation>边框</translation>
    </message>
    <message>
        <source>Report Tools</source>
        <translation>报表工具</translation>
    </message>
    <message>
        <source>Object Inspector</source>
        <translation>对象检查器</translation>
    </message>
    <message>
        <source>Data Browser</source>
        <translation>数据浏览器</translation>
    </message>
    <message>
        <source>Script Browser</source>
        <translation>脚本浏览器</translation>
    </message>
    <message>
        <source>Report structure</source>
        <translation>报表结构</translation>
    </message>
    <message>
        <source>Widget Box</source>
        <translation>控件箱</translation>
    </message>
    <message>
        <source>Property Editor</source>
        <translation>属性编辑器</translation>
    </message>
    <message>
        <source>Action Editor</source>
        <translation>动作编辑器</translation>
    </message>
    <message>
        <source>SignalSlot Editor</source>
        <translation>信号槽编辑器</translation>
    </message>
    <message>
        <source>Resource Editor</source>
        <translation>资源编辑器</translation>
    </message>
    <message>
        <source>Dialog Designer Tools</source>
        <translation>对话框设计工具</translation>
    </message>
    <message>
        <source>报表结构</source>
        <translation>报表结构</translation>
    </message>
    <message>
        <source>Rendered %1 pages</source>
        <translation>已生成 %1 页</translation>
    </message>
    <message>
        <source>%v pages</source>
        <translation>%v 页</translation>
    </message>
    <message>
        <source>Cancel report rendering</source>
        <translation>取消报表生成</translation>
    </message>
    <message>
        <source>Report has been modified! Do you want save the report?</source>
        <translation>报表已修改！是否保存报表？</translation>
    </message>
    <message>
        <source>Attention</source>
        <translation>注意</translation>
    </message>
    <message>
        <source>The rendering is in process</source>
        <translation>正在生成报表</translation>
    </message>
    <message>
        <source>Report file name</source>
        <translation>报表文件名</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>File &quot;%1&quot; not found!</source>
        <translation>未找到文件“%1”！</translation>
    </message>
    <message>
        <source>Report files(*.tbxml);; All files(*)</source>
        <translation>报表文件(*.tbxml);;所有文件(*)</translation>
    </message>
</context>
<context>
    <name>Tabulon::ReportEngine</name>
    <message>
        <source>Designer not found!</source>
        <translation>未找到设计器！</translation>
    </message>
</context>
<context>
    <name>Tabulon::ReportEnginePrivate</name>
    <message>
        <source>&quot;%1&quot; is not a credentials file and is left as it is; the report was not saved. Move that file, or keep the credentials in the template.</source>
        <translation>“%1”不是凭据文件，已保持原样；报表未保存。请移走该文件，或把凭据保存在模板中。</translation>
    </message>
    <message>
        <source>The credentials file &quot;%1&quot; could not be written; the report was not saved.</source>
        <translation>无法写入凭据文件“%1”；报表未保存。</translation>
    </message>
    <message>
        <source>Passwords not stored</source>
        <translation>密码未保存</translation>
    </message>
    <message>
        <source>No credential store could keep the passwords of the connections %1 (%2). They are not stored anywhere: enter them again when the report is opened.</source>
        <translation>没有凭据存储能够保存连接 %1 的密码（%2）。密码未保存在任何地方：打开报表时请重新输入。</translation>
    </message>
    <message>
        <source>The pages could not be printed to &quot;%1&quot;</source>
        <translation>无法将页面打印到“%1”</translation>
    </message>
    <message>
        <source>The pages could not be printed to &quot;%1&quot;: %2</source>
        <translation>无法将页面打印到“%1”：%2</translation>
    </message>
    <message>
        <source>The paper size and margins of page &quot;%1&quot; leave no printable area</source>
        <translation>页面“%1”的纸张大小和边距没有留下可打印区域</translation>
    </message>
    <message>
        <source>正在加载</source>
        <translation>正在加载</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>取消</translation>
    </message>
    <message>
        <source> 页面加载中</source>
        <translation> 页面加载中</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>预览</translation>
    </message>
    <message>
        <source>The report is busy rendering, loading or saving; try again when it is done</source>
        <translation>报表正在生成、加载或保存；完成后请再试</translation>
    </message>
    <message>
        <source>Report File Change</source>
        <translation>报表文件已更改</translation>
    </message>
    <message>
        <source>The report file &quot;%1&quot; has changed names or been deleted.

This preview is no longer valid.</source>
        <translation>报表文件“%1”已被重命名或删除。

此预览已失效。</translation>
    </message>
    <message>
        <source>Language %1 already exists</source>
        <translation>语言 %1 已存在</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Unknown items left out</source>
        <translation>未知项目已略去</translation>
    </message>
    <message>
        <source>The template holds items of classes that are not known here; they were left out: %1</source>
        <translation>模板中含有此处未知类别的项目，已略去：%1</translation>
    </message>
    <message>
        <source>&quot;%1&quot; could not be removed</source>
        <translation>无法删除“%1”</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is in the way of the credentials file</source>
        <translation>“%1”占用了凭据文件的位置</translation>
    </message>
    <message>
        <source>&quot;%1&quot; could not be written</source>
        <translation>无法写入“%1”</translation>
    </message>
    <message>
        <source>The render was cancelled after %1 pages; there is no preview.</source>
        <translation>报表生成已在第 %1 页后取消，不显示预览。</translation>
    </message>
</context>
<context>
    <name>Tabulon::ReportFooter</name>
    <message>
        <source>Report Footer</source>
        <translation>报表尾</translation>
    </message>
</context>
<context>
    <name>Tabulon::ReportHeader</name>
    <message>
        <source>Report Header</source>
        <translation>报表头</translation>
    </message>
</context>
<context>
    <name>Tabulon::ReportRender</name>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Databand &quot;%1&quot; not found</source>
        <translation>未找到数据带“%1”</translation>
    </message>
    <message>
        <source>Wrong using function %1</source>
        <translation>函数 %1 使用错误</translation>
    </message>
    <message>
        <source>The band &quot;%1&quot; does not fit on a page and could not be cut further: what did not fit is not printed</source>
        <translation>带区“%1”超出一页且无法再分割：超出部分未打印</translation>
    </message>
    <message>
        <source>A rendered page cannot be numbered any more</source>
        <translation>已生成的页面无法再编页码</translation>
    </message>
    <message>
        <source>The band &quot;%1&quot; belongs to the band &quot;%2&quot;, which the page does not have: it is not printed</source>
        <translation>带区“%1”属于页面中不存在的带区“%2”：它不会被打印</translation>
    </message>
    <message>
        <source>The band &quot;%1&quot; belongs to no data band: it is not printed</source>
        <translation>带区“%1”不属于任何数据带：它不会被打印</translation>
    </message>
    <message>
        <source>The band &quot;%1&quot; belongs to the band &quot;%2&quot;, under which a band of its kind is not printed: it is not printed</source>
        <translation>带区“%1”属于带区“%2”，而此类带区不会在其下打印：它不会被打印</translation>
    </message>
</context>
<context>
    <name>Tabulon::SQLEditDialog</name>
    <message>
        <source>Datasource</source>
        <translation>数据源</translation>
    </message>
    <message>
        <source>Datasource Name</source>
        <translation>数据源名称</translation>
    </message>
    <message>
        <source>Connection</source>
        <translation>连接</translation>
    </message>
    <message>
        <source>Subdetail</source>
        <translation>子明细</translation>
    </message>
    <message>
        <source>Master datasource</source>
        <translation>主数据源</translation>
    </message>
    <message>
        <source>Subquery mode</source>
        <translation>子查询模式</translation>
    </message>
    <message>
        <source>Filter mode</source>
        <translation>筛选模式</translation>
    </message>
    <message>
        <source>SQL</source>
        <translation>SQL</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>预览</translation>
    </message>
    <message>
        <source>Hide Preview</source>
        <translation>隐藏预览</translation>
    </message>
    <message>
        <source>Child datasource</source>
        <translation>子数据源</translation>
    </message>
    <message>
        <source>Fields map</source>
        <translation>字段映射</translation>
    </message>
    <message>
        <source>Data preview</source>
        <translation>数据预览</translation>
    </message>
    <message>
        <source>Separator</source>
        <translation>分隔符</translation>
    </message>
    <message>
        <source>Use first row as header</source>
        <translation>首行作为表头</translation>
    </message>
    <message>
        <source>CSV</source>
        <translation>CSV</translation>
    </message>
    <message>
        <source>File Path</source>
        <translation>文件路径</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>浏览</translation>
    </message>
    <message>
        <source>Sheet</source>
        <translation>工作表</translation>
    </message>
    <message>
        <source>Excel</source>
        <translation>Excel</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Select Excel File</source>
        <translation>选择 Excel 文件</translation>
    </message>
    <message>
        <source>Excel Files (*.xlsx)</source>
        <translation>Excel 文件 (*.xlsx)</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Cannot read workbook: </source>
        <translation>无法读取工作簿：</translation>
    </message>
    <message>
        <source>Attention</source>
        <translation>注意</translation>
    </message>
    <message>
        <source>Connection is not specified</source>
        <translation>未指定连接</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>刷新</translation>
    </message>
    <message>
        <source>Datasource Name is empty!</source>
        <translation>数据源名称为空！</translation>
    </message>
    <message>
        <source>Excel file path is empty!</source>
        <translation>Excel 文件路径为空！</translation>
    </message>
    <message>
        <source>Excel sheet is not selected!</source>
        <translation>未选择 Excel 工作表！</translation>
    </message>
    <message>
        <source>SQL is empty!</source>
        <translation>SQL 为空！</translation>
    </message>
    <message>
        <source>Datasource with name: &quot;%1&quot; already exists!</source>
        <translation>名称为“%1”的数据源已存在！</translation>
    </message>
    <message>
        <source>Datasource with name %1 already exist</source>
        <translation>名称为 %1 的数据源已存在</translation>
    </message>
</context>
<context>
    <name>Tabulon::SVGItem</name>
    <message>
        <source>SVG Image</source>
        <translation>SVG 图像</translation>
    </message>
    <message>
        <source>SVG (*.svg)</source>
        <translation>SVG (*.svg)</translation>
    </message>
    <message>
        <source>The SVG picture of &quot;%1&quot; is not drawn: %2</source>
        <translation>“%1”的SVG图片不予绘制：%2</translation>
    </message>
</context>
<context>
    <name>Tabulon::ScriptBrowser</name>
    <message>
        <source>Form</source>
        <translation>窗体</translation>
    </message>
    <message>
        <source>Functions</source>
        <translation>函数</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>类型</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>Dialogs</source>
        <translation>对话框</translation>
    </message>
    <message>
        <source>NO CATEGORY</source>
        <translation>未分类</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>wrong file format</source>
        <translation>文件格式错误</translation>
    </message>
    <message>
        <source>ui file must cointain QDialog instead QWidget or QMainWindow</source>
        <translation>ui 文件必须包含 QDialog，而不是 QWidget 或 QMainWindow</translation>
    </message>
    <message>
        <source>Dialog with name: %1 already exists</source>
        <translation>名称为 %1 的对话框已存在</translation>
    </message>
    <message>
        <source>Add dialog</source>
        <translation>添加对话框</translation>
    </message>
    <message>
        <source>Run dialog</source>
        <translation>运行对话框</translation>
    </message>
    <message>
        <source>Delete dialog</source>
        <translation>删除对话框</translation>
    </message>
</context>
<context>
    <name>Tabulon::ScriptEditor</name>
    <message>
        <source>Form</source>
        <translation>窗体</translation>
    </message>
    <message>
        <source>Data</source>
        <translation>数据</translation>
    </message>
    <message>
        <source>Functions</source>
        <translation>函数</translation>
    </message>
</context>
<context>
    <name>Tabulon::ScriptEngineContext</name>
    <message>
        <source>Dialog with name: %1 can`t be created</source>
        <translation>无法创建名称为 %1 的对话框</translation>
    </message>
    <message>
        <source>The dialog &quot;%1&quot; cannot be made: %2</source>
        <translation>无法创建对话框“%1”：%2</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>the report&apos;s init script</source>
        <translation>报表的初始化脚本</translation>
    </message>
    <message>
        <source>Line %1: %2 </source>
        <translation>第 %1 行：%2 </translation>
    </message>
</context>
<context>
    <name>Tabulon::ScriptEngineManager</name>
    <message>
        <source>Function manager with name &quot;%1&quot; already exists!</source>
        <translation>名称为“%1”的函数管理器已存在！</translation>
    </message>
    <message>
        <source>GROUP FUNCTIONS</source>
        <translation>分组函数</translation>
    </message>
    <message>
        <source>FieldName</source>
        <translation>字段名</translation>
    </message>
    <message>
        <source>BandName</source>
        <translation>报表带名称</translation>
    </message>
    <message>
        <source>Field %1 not found in %2!</source>
        <translation>在 %2 中未找到字段 %1！</translation>
    </message>
    <message>
        <source>Variable %1 not found</source>
        <translation>未找到变量 %1</translation>
    </message>
    <message>
        <source>A script ran longer than %1 s and was stopped: %2</source>
        <translation>脚本运行超过%1秒，已停止：%2</translation>
    </message>
    <message>
        <source>The script of %1 ran longer than %2 s and was stopped: %3</source>
        <translation>%1的脚本运行超过%2秒，已停止：%3</translation>
    </message>
    <message>
        <source>SYSTEM</source>
        <translation>系统</translation>
    </message>
    <message>
        <source>NUMBER</source>
        <translation>数字</translation>
    </message>
    <message>
        <source>DATE&amp;TIME</source>
        <translation>日期和时间</translation>
    </message>
    <message>
        <source>GENERAL</source>
        <translation>常规</translation>
    </message>
    <message>
        <source>CurrencySymbol</source>
        <translation>货币符号</translation>
    </message>
    <message>
        <source>Datasource</source>
        <translation>数据源</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>格式</translation>
    </message>
    <message>
        <source>Indent</source>
        <translation>缩进</translation>
    </message>
    <message>
        <source>KeyFieldValue</source>
        <translation>键字段值</translation>
    </message>
    <message>
        <source>KeyField</source>
        <translation>键字段</translation>
    </message>
    <message>
        <source>Locale</source>
        <translation>区域</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>Precision</source>
        <translation>精度</translation>
    </message>
    <message>
        <source>RoleIndex</source>
        <translation>角色序号</translation>
    </message>
    <message>
        <source>RoleName</source>
        <translation>角色名</translation>
    </message>
    <message>
        <source>RowIndex</source>
        <translation>行号</translation>
    </message>
    <message>
        <source>Unique identifier</source>
        <translation>唯一标识</translation>
    </message>
    <message>
        <source>Unique identifier </source>
        <translation>唯一标识 </translation>
    </message>
    <message>
        <source>ValueField</source>
        <translation>值字段</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>值</translation>
    </message>
    <message>
        <source>columnIndex</source>
        <translation>列号</translation>
    </message>
    <message>
        <source>datasourceName</source>
        <translation>数据源名称</translation>
    </message>
</context>
<context>
    <name>Tabulon::ScriptFunctionsManager</name>
    <message>
        <source>Datasource manager not found</source>
        <translation>未找到数据源管理器</translation>
    </message>
    <message>
        <source>Function %1 not found or have wrong arguments</source>
        <translation>未找到函数 %1 或其参数有误</translation>
    </message>
</context>
<context>
    <name>Tabulon::SettingDialog</name>
    <message>
        <source>Designer setting</source>
        <translation>设计器设置</translation>
    </message>
    <message>
        <source>Designer settings</source>
        <translation>设计器设置</translation>
    </message>
    <message>
        <source>Script editor settings</source>
        <translation>脚本编辑器设置</translation>
    </message>
    <message>
        <source>Report settings</source>
        <translation>报表设置</translation>
    </message>
    <message>
        <source>Default font</source>
        <translation>默认字体</translation>
    </message>
    <message>
        <source>Grid</source>
        <translation>网格</translation>
    </message>
    <message>
        <source>Vertical grid step</source>
        <translation>垂直网格间距</translation>
    </message>
    <message>
        <source>Horizontal grid step</source>
        <translation>水平网格间距</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>语言</translation>
    </message>
    <message>
        <source>Theme</source>
        <translation>主题</translation>
    </message>
    <message>
        <source>Report units</source>
        <translation>报表单位</translation>
    </message>
    <message>
        <source>Font</source>
        <translation>字体</translation>
    </message>
    <message>
        <source>Indent size</source>
        <translation>缩进大小</translation>
    </message>
    <message>
        <source>Suppress absent fields and variables warning</source>
        <translation>不提示缺少的字段和变量</translation>
    </message>
    <message>
        <source>Base Item Padding: </source>
        <translation>项目基本内边距：</translation>
    </message>
</context>
<context>
    <name>Tabulon::StoredPages</name>
    <message>
        <source>A rendered page cannot be read back: %1</source>
        <translation>无法读回已生成的页面：%1</translation>
    </message>
    <message>
        <source>A rendered page cannot be numbered any more</source>
        <translation>已生成的页面无法再编页码</translation>
    </message>
    <message>
        <source>A rendered page came back other than it was stored</source>
        <translation>读回的已生成页面与存储时不一致</translation>
    </message>
</context>
<context>
    <name>Tabulon::SubDetailBand</name>
    <message>
        <source>SubDetail</source>
        <translation>子明细</translation>
    </message>
</context>
<context>
    <name>Tabulon::SubDetailHeaderBand</name>
    <message>
        <source>SubDetailHeader</source>
        <translation>子明细页眉</translation>
    </message>
</context>
<context>
    <name>Tabulon::SubQueryHolder</name>
    <message>
        <source>Master datasource &quot;%1&quot; not found!</source>
        <translation>未找到主数据源“%1”！</translation>
    </message>
</context>
<context>
    <name>Tabulon::SvgEditor</name>
    <message>
        <source>Select image file</source>
        <translation>选择图像文件</translation>
    </message>
</context>
<context>
    <name>Tabulon::TearOffBand</name>
    <message>
        <source>Tear-off Band</source>
        <translation>撕页带</translation>
    </message>
</context>
<context>
    <name>Tabulon::TextAlignmentEditorWidget</name>
    <message>
        <source>Text align left</source>
        <translation>文本左对齐</translation>
    </message>
    <message>
        <source>Text align center</source>
        <translation>文本居中</translation>
    </message>
    <message>
        <source>Text align right</source>
        <translation>文本右对齐</translation>
    </message>
    <message>
        <source>Text align justify</source>
        <translation>文本两端对齐</translation>
    </message>
    <message>
        <source>Text align top</source>
        <translation>文本顶端对齐</translation>
    </message>
    <message>
        <source>Text align bottom</source>
        <translation>文本底端对齐</translation>
    </message>
</context>
<context>
    <name>CSVHolder</name>
    <message>
        <source>The CSV separator is longer than %1 characters</source>
        <translation>CSV 分隔符超过 %1 个字符</translation>
    </message>
    <message>
        <source>The CSV text holds more than %1 fields</source>
        <translation>CSV 文本的字段超过 %1 个</translation>
    </message>
</context>
<context>
    <name>Tabulon::TextItem</name>
    <message>
        <source>The text of &quot;%1&quot; holds %2 characters, more than a text item prints (%3)</source>
        <translation>“%1”的文字有 %2 个字符，超过文本项可打印的上限（%3 个）</translation>
    </message>
    <message>
        <source>Auto height</source>
        <translation>自动高度</translation>
    </message>
    <message>
        <source>Allow HTML</source>
        <translation>允许 HTML</translation>
    </message>
    <message>
        <source>Allow HTML in fields</source>
        <translation>字段中允许 HTML</translation>
    </message>
    <message>
        <source>Stretch to max height</source>
        <translation>拉伸到最大高度</translation>
    </message>
    <message>
        <source>Watermark</source>
        <translation>水印</translation>
    </message>
    <message>
        <source>Hide if empty</source>
        <translation>为空时隐藏</translation>
    </message>
    <message>
        <source>TextItem &quot;%1&quot;: number format &quot;%2&quot; is not one floating conversion</source>
        <translation>文本项“%1”：数字格式“%2”不是单个浮点转换</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>TextItem &quot; %1 &quot; already has folower &quot; %2 &quot; </source>
        <translation>文本项“%1”已有后续项“%2”</translation>
    </message>
    <message>
        <source>TextItem &quot; %1 &quot; not found!</source>
        <translation>未找到文本项“%1”！</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>编辑</translation>
    </message>
    <message>
        <source>Transparent</source>
        <translation>透明</translation>
    </message>
</context>
<context>
    <name>Tabulon::TextItemEditor</name>
    <message>
        <source>Text Item Editor</source>
        <translation>文本项编辑器</translation>
    </message>
    <message>
        <source>Content</source>
        <translation>内容</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Ctrl+Return</source>
        <translation>Ctrl+Return</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>Tabulon::TranslationEditor</name>
    <message>
        <source>Report Item</source>
        <translation>报表项目</translation>
    </message>
    <message>
        <source>Property</source>
        <translation>属性</translation>
    </message>
    <message>
        <source>Source text</source>
        <translation>原文</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>窗体</translation>
    </message>
    <message>
        <source>Languages</source>
        <translation>语言</translation>
    </message>
    <message>
        <source>Pages</source>
        <translation>页面</translation>
    </message>
    <message>
        <source>Checked</source>
        <translation>已确认</translation>
    </message>
    <message>
        <source>Strings</source>
        <translation>字符串</translation>
    </message>
    <message>
        <source>Translation</source>
        <translation>翻译</translation>
    </message>
    <message>
        <source>Add language</source>
        <translation>添加语言</translation>
    </message>
    <message>
        <source>Delete language</source>
        <translation>删除语言</translation>
    </message>
</context>
<context>
    <name>Tabulon::VariablesHolder</name>
    <message>
        <source>variable with name </source>
        <translation>变量 </translation>
    </message>
    <message>
        <source> already exists!</source>
        <translation> 已存在！</translation>
    </message>
    <message>
        <source> does not exists!</source>
        <translation> 不存在！</translation>
    </message>
</context>
<context>
    <name>Tabulon::XMLReader</name>
    <message>
        <source>elements nested too deeply</source>
        <translation>元素嵌套过深</translation>
    </message>
    <message>
        <source>a text too long</source>
        <translation>文本过长</translation>
    </message>
    <message>
        <source>no element</source>
        <translation>没有元素</translation>
    </message>
    <message>
        <source>line %1, column %2: %3</source>
        <translation>第 %1 行，第 %2 列：%3</translation>
    </message>
    <message>
        <source>Content is empty</source>
        <translation>内容为空</translation>
    </message>
    <message>
        <source>File %1 not opened</source>
        <translation>无法打开文件 %1</translation>
    </message>
    <message>
        <source>Wrong file format</source>
        <translation>文件格式错误</translation>
    </message>
    <message>
        <source>Content string is empty</source>
        <translation>内容字符串为空</translation>
    </message>
    <message>
        <source>The document is nested too deep</source>
        <translation>文档嵌套过深</translation>
    </message>
    <message>
        <source>A text of the document is too long</source>
        <translation>文档中的文本过长</translation>
    </message>
</context>
<context>
    <name>Tabulon::XMLWriter</name>
    <message>
        <source>The name &quot;%1&quot; can not be saved: a name must begin with a letter or &quot;_&quot; and hold only letters, digits, &quot;_&quot;, &quot;-&quot; and &quot;.&quot;</source>
        <translation>名称“%1”无法保存：名称必须以字母或“_”开头，且只能包含字母、数字、“_”、“-”和“.”</translation>
    </message>
    <message>
        <source>The value of &quot;%1&quot; holds a character that can not be saved</source>
        <translation>“%1”的值含有无法保存的字符</translation>
    </message>
    <message>
        <source>File %1 can not be written: %2</source>
        <translation>无法写入文件 %1：%2</translation>
    </message>
</context>
<context>
    <name>Tabulon::XMLWriter::Stream</name>
    <message>
        <source>The name &quot;%1&quot; can not be saved: a name must begin with a letter or &quot;_&quot; and hold only letters, digits, &quot;_&quot;, &quot;-&quot; and &quot;.&quot;</source>
        <translation>名称“%1”无法保存：名称必须以字母或“_”开头，且只能包含字母、数字、“_”、“-”和“.”</translation>
    </message>
    <message>
        <source>The value of &quot;%1&quot; holds a character that can not be saved</source>
        <translation>“%1”的值含有无法保存的字符</translation>
    </message>
</context>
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
    <message>
        <source>取消生成</source>
        <translation>取消生成</translation>
    </message>
    <message>
        <source>正在生成报表…</source>
        <translation>正在生成报表…</translation>
    </message>
    <message>
        <source>正在生成报表，已生成 %1 页</source>
        <translation>正在生成报表，已生成 %1 页</translation>
    </message>
    <message>
        <source>正在取消…</source>
        <translation>正在取消…</translation>
    </message>
</context>
<context>
    <name>tabulon_render</name>
    <message>
        <source>no template &quot;%1&quot;</source>
        <translation>没有模板“%1”</translation>
    </message>
    <message>
        <source>no workbook &quot;%1&quot;</source>
        <translation>没有工作簿“%1”</translation>
    </message>
    <message>
        <source>cannot read &quot;%1&quot;: %2</source>
        <translation>无法读取“%1”：%2</translation>
    </message>
    <message>
        <source>the sheet could not be bound</source>
        <translation>无法绑定工作表</translation>
    </message>
    <message>
        <source>the report rendered no pages</source>
        <translation>报表没有生成任何页面</translation>
    </message>
    <message>
        <source>cannot write &quot;%1&quot;: %2</source>
        <translation>无法写入“%1”：%2</translation>
    </message>
    <message>
        <source>usage: tabulon_render template.tbxml data.xlsx|data.db sheet|table out.pdf</source>
        <translation>用法：tabulon_render 模板.tbxml 数据.xlsx|数据.db 工作表|数据表 输出.pdf</translation>
    </message>
    <message>
        <source>the report could not be filled:</source>
        <translation>报表无法按模板填充：</translation>
    </message>
</context>
<context>
    <name>Tabulon::PdfWriter</name>
    <message>
        <source>the file could not be written</source>
        <translation>文件无法写入</translation>
    </message>
    <message>
        <source>a band left for later was never written</source>
        <translation>留待稍后输出的带区始终未写出</translation>
    </message>
    <message>
        <source>the font &quot;%1&quot; could not be embedded</source>
        <translation>无法嵌入字体“%1”</translation>
    </message>
</context>
<context>
    <name>Tabulon::BarcodeItem</name>
    <message>
        <source>Out of memory</source>
        <translation>内存不足</translation>
    </message>
</context>
<context>
    <name>Tabulon::PictureItems</name>
    <message>
        <source>a compressed SVG picture is not read</source>
        <translation>不读取压缩的SVG图片</translation>
    </message>
    <message>
        <source>the picture claims %1×%2 pixels, more than %3 million</source>
        <translation>图片声称有%1×%2像素，超过%3百万像素</translation>
    </message>
    <message>
        <source>a part of the picture claims more bytes than its file holds</source>
        <translation>图片的一部分声称的字节数超过其文件所有</translation>
    </message>
    <message>
        <source>the picture claims %1×%2 pixels, %3 MB decoded, more than %4 MB</source>
        <translation>图片声称有%1×%2像素，解码后%3 MB，超过%4 MB</translation>
    </message>
</context>
</TS>
