-- Main database of the demo installation (SQL Server dialect).
-- Batches are separated by GO lines, as sqlcmd reads them.
-- Codes are stored in the fixed width of FormatearCodigo: right-aligned in CHAR(n)
-- (article 25; rubro, type, voucher type and business unit 4; currency 2). Family, supplier
-- and account codes are VARCHAR and not padded.

CREATE TABLE TA_CONFIGURACION (
    CLAVE varchar(60) NOT NULL,
    VALOR varchar(255) NULL,
    ValorAux varchar(255) NULL,
    Grupo varchar(30) NULL,
    PoliticaNegocio bit NOT NULL DEFAULT 0
)
GO
CREATE INDEX IX_TA_CONFIGURACION_CLAVE ON TA_CONFIGURACION (CLAVE)
GO

CREATE TABLE TA_USUARIOS (
    Nombre varchar(30) NOT NULL,
    NombreCompleto varchar(60) NULL,
    Administrador int NOT NULL DEFAULT 0,
    unegocio char(4) NULL,
    verproforma bit NULL,
    email_usuario varchar(100) NULL,
    email_Password varchar(255) NULL,
    eMail_Server varchar(20) NULL,
    email_ServerOtro varchar(100) NULL,
    email_De varchar(100) NULL,
    CONSTRAINT PK_TA_USUARIOS PRIMARY KEY (Nombre)
)
GO

CREATE TABLE Control_Acceso (
    ID int IDENTITY(1,1) NOT NULL PRIMARY KEY,
    Maquina varchar(100) NULL,
    Usuario varchar(100) NULL,
    Formulario varchar(100) NULL,
    Tarea varchar(100) NULL,
    Ingreso varchar(20) NULL,
    NombreUsuario varchar(100) NULL
)
GO

CREATE TABLE AUX_ERR (
    ID int IDENTITY(1,1) NOT NULL PRIMARY KEY,
    Proceso varchar(100) NULL,
    fecha varchar(20) NULL,
    Error int NULL,
    Descripcion varchar(250) NULL,
    SQL text NULL,
    PC varchar(100) NULL,
    Usuario varchar(100) NULL
)
GO

CREATE TABLE TA_REPORTES (
    NOMBRE varchar(200) NOT NULL,
    Descripcion varchar(100) NULL,
    Archivo varchar(255) NULL,
    Archivo2 varchar(255) NULL,
    Archivo3 varchar(255) NULL,
    Archivo4 varchar(255) NULL
)
GO
CREATE INDEX IX_TA_REPORTES_NOMBRE ON TA_REPORTES (NOMBRE)
GO

CREATE TABLE TA_MENU (
    Clave varchar(10) NOT NULL,
    Proceso varchar(100) NULL,
    Nombre varchar(100) NULL,
    CONSTRAINT PK_TA_MENU PRIMARY KEY (Clave)
)
GO

CREATE TABLE TA_TAREAS (
    USUARIO varchar(30) NOT NULL,
    TAREA varchar(10) NOT NULL,
    CONSTRAINT PK_TA_TAREAS PRIMARY KEY (USUARIO, TAREA)
)
GO

CREATE TABLE TA_RUBROS (
    IdRubro char(4) NOT NULL,
    Descripcion varchar(50) NULL,
    CONSTRAINT PK_TA_RUBROS PRIMARY KEY (IdRubro)
)
GO

CREATE TABLE TA_TIPOARTICULO (
    IdTipo char(4) NOT NULL,
    Descripcion varchar(50) NULL,
    CONSTRAINT PK_TA_TIPOARTICULO PRIMARY KEY (IdTipo)
)
GO

CREATE TABLE TA_FAMILIAS (
    IdFamilia varchar(15) NOT NULL,
    Descripcion varchar(50) NULL,
    CONSTRAINT PK_TA_FAMILIAS PRIMARY KEY (IdFamilia)
)
GO

CREATE TABLE TA_MONEDAS (
    Codigo char(2) NOT NULL,
    Descripcion varchar(30) NULL,
    Simbolo varchar(5) NULL,
    Cotizacion decimal(18,4) NULL,
    CONSTRAINT PK_TA_MONEDAS PRIMARY KEY (Codigo)
)
GO

-- Chart of accounts plus the accounts of clients (TipoCuenta 'C') and suppliers ('P').
CREATE TABLE MA_CUENTAS (
    Codigo varchar(15) NOT NULL,
    Descripcion varchar(100) NULL,
    TipoCuenta char(1) NOT NULL,
    Razon_Social varchar(100) NULL,
    Nombre_Fantasia varchar(100) NULL,
    Cuit varchar(13) NULL,
    CondicionIva smallint NULL,
    Domicilio varchar(100) NULL,
    Localidad varchar(50) NULL,
    Provincia varchar(30) NULL,
    Cod_Postal varchar(8) NULL,
    Telefono varchar(30) NULL,
    Contacto varchar(60) NULL,
    Dada_De_Baja bit NOT NULL DEFAULT 0,
    FechaAlta datetime NULL,
    Fax varchar(30) NULL,
    CONSTRAINT PK_MA_CUENTAS PRIMARY KEY (Codigo)
)
GO

CREATE TABLE MA_ARTICULOS (
    IdArticulo char(25) NOT NULL,
    Descripcion varchar(100) NULL,
    CuentaProveedor varchar(15) NULL,
    IdRubro char(4) NULL,
    IdTipo char(4) NULL,
    IdFamilia varchar(15) NULL,
    CodigoArtProveedor varchar(30) NULL,
    CodigoBarra varchar(20) NULL,
    Unidad varchar(10) NULL,
    Moneda char(2) NULL,
    Costo money NULL,
    Precio money NULL,
    AlicuotaIva decimal(5,2) NULL,
    Stock decimal(18,4) NULL,
    PuntoPedido decimal(18,4) NULL,
    Insumo bit NOT NULL DEFAULT 0,
    Suspendido bit NOT NULL DEFAULT 0,
    Pesable bit NOT NULL DEFAULT 0,
    TalleDefault varchar(10) NULL,
    RutaImagen varchar(255) NULL,
    FechaAlta datetime NULL,
    FechaModificacion datetime NULL,
    CONSTRAINT PK_MA_ARTICULOS PRIMARY KEY (IdArticulo)
)
GO

CREATE TABLE TA_UNIDADNEGOCIO (
    Codigo char(4) NOT NULL,
    Descripcion varchar(50) NULL,
    Razon_Social varchar(100) NULL,
    Cuit varchar(13) NULL,
    Domicilio varchar(100) NULL,
    Localidad varchar(50) NULL,
    PDV char(4) NULL,
    usaefc bit NOT NULL DEFAULT 0,
    ruta_reporte varchar(255) NULL,
    CONSTRAINT PK_TA_UNIDADNEGOCIO PRIMARY KEY (Codigo)
)
GO

CREATE TABLE TA_COMPROBANTES (
    Codigo char(4) NOT NULL,
    Descripcion varchar(50) NULL,
    SISTEMA varchar(20) NULL,
    Signo smallint NULL,
    Electronico bit NOT NULL DEFAULT 0,
    CONSTRAINT PK_TA_COMPROBANTES PRIMARY KEY (Codigo)
)
GO

-- IdComprobante: point of sale (4), number (8) and letter (1).
CREATE TABLE MV_CPTE (
    ID int IDENTITY(1,1) NOT NULL PRIMARY KEY,
    TC char(4) NOT NULL,
    IdComprobante char(13) NOT NULL,
    IdComplemento int NOT NULL DEFAULT 0,
    Fecha datetime NOT NULL,
    Cuenta varchar(15) NULL,
    Nombre varchar(100) NULL,
    UNegocio char(4) NULL,
    Moneda char(2) NULL,
    Cotizacion decimal(18,4) NULL,
    ImporteNeto money NULL,
    ImporteIva money NULL,
    Importe money NULL,
    CodCpteAfip int NULL,
    DocumentoTipo varchar(4) NULL,
    DocumentoNumero varchar(20) NULL,
    CondicionIva smallint NULL,
    ComprobanteOrigen char(13) NULL,
    TcOrigen char(4) NULL,
    Transporte varchar(30) NULL,
    IdVendedor char(4) NULL,
    Observaciones varchar(255) NULL,
    Anulado bit NOT NULL DEFAULT 0
)
GO
CREATE UNIQUE INDEX IX_MV_CPTE_CLAVE ON MV_CPTE (TC, IdComprobante, IdComplemento)
GO

CREATE TABLE MV_CPTE_ELECTRONICOS (
    ID int IDENTITY(1,1) NOT NULL PRIMARY KEY,
    TC char(4) NOT NULL,
    IdComprobante char(13) NOT NULL,
    Fecha_Cpte datetime NOT NULL,
    CAE varchar(14) NULL,
    Vencimiento_CAE datetime NULL,
    Resultado char(1) NULL
)
GO
CREATE UNIQUE INDEX IX_MV_CPTE_ELECTRONICOS_CLAVE ON MV_CPTE_ELECTRONICOS (TC, IdComprobante)
GO

CREATE TABLE ta_clasificaciones (
    Codigo char(4) NOT NULL,
    Descripcion varchar(50) NULL,
    Color int NULL,
    CONSTRAINT PK_ta_clasificaciones PRIMARY KEY (Codigo)
)
GO

CREATE VIEW V_MA_ARTICULOS AS
SELECT a.IdArticulo, a.Descripcion, a.CuentaProveedor, p.Razon_Social AS RazonSocialProveedor,
       a.IdRubro, r.Descripcion AS DescripcionRubro, a.IdTipo, t.Descripcion AS DescripcionTipo,
       a.IdFamilia, f.Descripcion AS DescripcionFamilia, a.CodigoArtProveedor, a.CodigoBarra,
       a.Unidad, a.Moneda, a.Costo, a.Precio, a.AlicuotaIva, a.Stock, a.PuntoPedido, a.Insumo,
       a.Suspendido, a.Pesable, a.TalleDefault, a.RutaImagen, a.FechaAlta, a.FechaModificacion
FROM MA_ARTICULOS a
LEFT JOIN MA_CUENTAS p ON p.Codigo = a.CuentaProveedor
LEFT JOIN TA_RUBROS r ON r.IdRubro = a.IdRubro
LEFT JOIN TA_TIPOARTICULO t ON t.IdTipo = a.IdTipo
LEFT JOIN TA_FAMILIAS f ON f.IdFamilia = a.IdFamilia
GO

-- The supplies: articles that go into other articles or into the work orders.
CREATE VIEW V_MA_ARTICULOS_1 AS
SELECT * FROM V_MA_ARTICULOS WHERE Insumo = 1
GO

CREATE VIEW VT_PROVEEDORES AS
SELECT Codigo AS CODIGO, Razon_Social AS RAZON_SOCIAL, Nombre_Fantasia, Cuit AS CUIT, CondicionIva,
       Domicilio, Localidad, Provincia, Cod_Postal, Telefono, Contacto, Dada_De_Baja, FechaAlta
FROM MA_CUENTAS
WHERE TipoCuenta = 'P'
GO

CREATE VIEW V_TA_RUBROS AS
SELECT IdRubro AS IDRUBRO, Descripcion AS DESCRIPCION FROM TA_RUBROS
GO

CREATE VIEW V_TA_TIPOARTICULO AS
SELECT IdTipo AS IDTIPO, Descripcion AS DESCRIPCION FROM TA_TIPOARTICULO
GO

CREATE VIEW V_TA_FAMILIAS AS
SELECT IdFamilia AS IDFAMILIA, Descripcion AS DESCRIPCION FROM TA_FAMILIAS
GO

CREATE VIEW V_TA_UNIDADNEGOCIO AS
SELECT Codigo AS CODIGO, Descripcion AS DESCRIPCION, Razon_Social AS RAZON_SOCIAL, Cuit AS CUIT,
       Domicilio, Localidad, PDV, usaefc, ruta_reporte
FROM TA_UNIDADNEGOCIO
GO

CREATE VIEW V_TA_CPTE AS
SELECT Codigo AS CODIGO, Descripcion AS DESCRIPCION, SISTEMA, Signo, Electronico FROM TA_COMPROBANTES
GO

CREATE VIEW V_MV_CPTE AS
SELECT c.ID, c.TC, c.IdComprobante, c.IdComplemento, c.Fecha, c.Cuenta, c.Nombre, c.UNegocio,
       c.Moneda, c.Cotizacion, c.ImporteNeto, c.ImporteIva, c.Importe, c.CodCpteAfip,
       c.DocumentoTipo, c.DocumentoNumero, c.CondicionIva, c.ComprobanteOrigen, c.TcOrigen,
       c.Transporte, c.IdVendedor, c.Observaciones, c.Anulado, t.SISTEMA
FROM MV_CPTE c
LEFT JOIN TA_COMPROBANTES t ON t.Codigo = c.TC
GO

CREATE VIEW V_MV_CPTE_ELECTRONICOS AS
SELECT ID, TC, IdComprobante AS IDCOMPROBANTE, Fecha_Cpte AS fecha_CPTE, CAE, Vencimiento_CAE,
       Resultado
FROM MV_CPTE_ELECTRONICOS
GO

-- Confidential views read instead of their tables by users who are not administrators: the
-- ledger accounts stay hidden, client and supplier accounts are visible.
CREATE VIEW SS_MA_CUENTAS AS
SELECT * FROM MA_CUENTAS WHERE TipoCuenta IN ('C', 'P')
GO

CREATE VIEW SS_V_TA_FAMILIAS AS
SELECT IDFAMILIA, DESCRIPCION FROM V_TA_FAMILIAS
GO
