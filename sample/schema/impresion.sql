-- Voucher printing (main database, SQL Server dialect): printer settings per voucher type,
-- receipts applied to vouchers, accounting entries, VAT conditions and the views that the
-- voucher templates read.

-- One row per voucher type, letter and workstation ("<machine>|<user>"); USUARIO NULL holds
-- for every workstation. impresora is "printer name|port".
CREATE TABLE TA_CONFIG_IMP_CPTE (
    ID int IDENTITY(1,1) NOT NULL PRIMARY KEY,
    TC char(4) NOT NULL,
    LETRA char(1) NOT NULL,
    USUARIO varchar(50) NULL,
    impresora varchar(255) NULL,
    CantCopias decimal(9,2) NULL,
    CantLineas decimal(9,2) NULL,
    DestinoDefault varchar(50) NULL
)
GO
CREATE INDEX IX_TA_CONFIG_IMP_CPTE ON TA_CONFIG_IMP_CPTE (TC, LETRA, USUARIO)
GO

CREATE TABLE TA_CONDIVA (
    Codigo varchar(4) NOT NULL,
    DESCRIPCION varchar(50) NULL,
    CONSTRAINT PK_TA_CONDIVA PRIMARY KEY (Codigo)
)
GO

-- A receipt (tc, Sucursal, Numero, Letra) applied to the voucher it pays (..._origen).
CREATE TABLE mv_aplicacion (
    ID int IDENTITY(1,1) NOT NULL PRIMARY KEY,
    tc char(4) NOT NULL,
    Sucursal char(4) NOT NULL,
    Numero char(8) NOT NULL,
    Letra char(1) NOT NULL,
    tc_origen char(4) NULL,
    sucursal_origen char(4) NOT NULL,
    numero_origen char(8) NOT NULL,
    letra_origen char(1) NOT NULL,
    Importe money NULL
)
GO
CREATE INDEX IX_mv_aplicacion_origen ON mv_aplicacion (sucursal_origen, numero_origen, letra_origen)
GO

-- Accounting entry lines of a voucher; mediodepago "EF" cash, "TJ" card, NULL no payment.
CREATE TABLE MV_ASIENTOS (
    ID int IDENTITY(1,1) NOT NULL PRIMARY KEY,
    TC char(4) NOT NULL,
    SUCURSAL char(4) NOT NULL,
    NUMERO char(8) NOT NULL,
    LETRA char(1) NOT NULL,
    [NUMERO ASIENTO] int NOT NULL,
    MES_OPERATIVO int NULL,
    PERIODO int NULL,
    FECHA datetime NULL,
    RENGLON int NULL,
    CUENTA varchar(15) NULL,
    LEYENDA varchar(100) NULL,
    DESCRIPCION varchar(100) NULL,
    IMPORTE money NULL,
    [DEBE-HABER] char(1) NULL,
    DEBE money NULL,
    HABER money NULL,
    MEDIODEPAGO char(2) NULL,
    CENTROCOSTO varchar(10) NULL,
    CENTRO_COSTO varchar(10) NULL
)
GO
CREATE INDEX IX_MV_ASIENTOS_CPTE ON MV_ASIENTOS (TC, SUCURSAL, NUMERO, LETRA)
GO

-- Stock movements: the header and lines of the vouchers of the stock family.
CREATE VIEW V_MV_STOCK AS
SELECT c.ID, c.TC, c.IdComprobante AS IDCOMPROBANTE, c.IdComplemento AS IDCOMPLEMENTO, c.Fecha,
       c.Cuenta, c.Nombre, c.UNegocio, c.Observaciones, i.ID AS IDLINEA, i.IdArticulo AS IDARTICULO,
       i.Descripcion AS DESCRIPCION, i.Cantidad AS CANTIDAD
FROM MV_CPTE c
INNER JOIN TA_COMPROBANTES t ON t.Codigo = c.TC AND t.SISTEMA = 'STOCK'
LEFT JOIN MV_CPTEINSUMOS i ON i.TC = c.TC AND i.IdComprobante = c.IdComprobante
    AND i.IdComplemento = c.IdComplemento
GO

-- Purchase vouchers.
CREATE VIEW C_MV_CPTE AS
SELECT c.ID, c.TC, c.IdComprobante AS IDCOMPROBANTE, c.IdComplemento AS IDCOMPLEMENTO, c.Fecha,
       c.Cuenta, c.Nombre, c.UNegocio, c.ImporteNeto, c.ImporteIva, c.Importe, c.Observaciones
FROM MV_CPTE c
INNER JOIN TA_COMPROBANTES t ON t.Codigo = c.TC AND t.SISTEMA = 'COMPRAS'
GO
