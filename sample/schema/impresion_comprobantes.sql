-- Voucher print preparation (main database, SQL Server dialect): the auxiliary print tables,
-- the voucher tasks, work diaries, observations, customs dispatches, exchange quotations and
-- pending order lines.

-- One row per printed line of a voucher, per workstation (Usuario: machine "|" user).
CREATE TABLE AUX_MV_CPTE (
    ID int IDENTITY(1,1) NOT NULL PRIMARY KEY,
    Usuario varchar(255) NULL,
    TC varchar(4) NULL,
    IdComprobante varchar(13) NULL,
    IdComplemento int NULL,
    Tipo varchar(2) NULL,
    Seccion varchar(max) NULL,
    Encabezado varchar(max) NULL,
    PieDePagina varchar(max) NULL,
    IMPORTEENLETRAS varchar(1000) NULL,
    Columna1 varchar(255) NULL,
    Columna2 varchar(max) NULL,
    Columna3 varchar(255) NULL,
    Columna4 varchar(255) NULL,
    Columna5 varchar(255) NULL,
    Columna6 varchar(255) NULL,
    Columna7 varchar(255) NULL,
    Columna8 varchar(max) NULL,
    Columna9 varchar(max) NULL,
    Columna10 varchar(255) NULL,
    Columna11 varchar(255) NULL,
    Columna12 varchar(255) NULL,
    Columna13 varchar(255) NULL,
    Columna14 varchar(255) NULL,
    Columna15 varchar(255) NULL,
    Columna16 varchar(255) NULL,
    Columna17 decimal(18,4) NULL,
    CANTIDAD_ORIGEN decimal(18,4) NULL,
    IDARTICULO varchar(25) NULL
)
GO
CREATE INDEX IX_AUX_MV_CPTE_CLAVE ON AUX_MV_CPTE (Usuario, TC, IdComprobante, IdComplemento)
GO

-- One row per voucher: QR data, QR image and company logo.
CREATE TABLE AUX_MV_CPTEQR (
    ID int IDENTITY(1,1) NOT NULL PRIMARY KEY,
    Usuario varchar(50) NULL,
    TC varchar(4) NULL,
    IdComprobante varchar(13) NULL,
    muestra_logo char(2) NULL,
    QR_AFIP varbinary(max) NULL,
    IMG_AFIP varbinary(max) NULL,
    LOGO_EMPRESA varbinary(max) NULL
)
GO
CREATE INDEX IX_AUX_MV_CPTEQR_CPTE ON AUX_MV_CPTEQR (TC, IdComprobante)
GO

-- Task lines of a voucher; Horas holds minutes.
CREATE TABLE MV_CPTETAREAS (
    ID int IDENTITY(1,1) NOT NULL PRIMARY KEY,
    TC char(4) NOT NULL,
    IdComprobante char(13) NOT NULL,
    IdComplemento int NOT NULL DEFAULT 0,
    IdTarea varchar(10) NOT NULL,
    Descripcion varchar(200) NULL,
    DescripcionAdicional varchar(max) NULL,
    Horas int NULL,
    ValorHora money NULL,
    Total money NULL,
    ValorHora_S_Iva money NULL
)
GO
CREATE INDEX IX_MV_CPTETAREAS_CPTE ON MV_CPTETAREAS (TC, IdComprobante, IdComplemento)
GO

CREATE VIEW V_MV_CPTETAREAS AS
SELECT ID, TC, IdComprobante AS IDCOMPROBANTE, IdComplemento AS IDCOMPLEMENTO, IdTarea,
       Descripcion, DescripcionAdicional AS descripcionadicional, Horas, ValorHora, Total,
       ValorHora_S_Iva AS valorHora_S_Iva
FROM MV_CPTETAREAS
GO

-- Work-diary entries of a voucher's tasks; Minutos is the time spent.
CREATE TABLE MV_DIARIOS (
    ID int IDENTITY(1,1) NOT NULL PRIMARY KEY,
    TC char(4) NOT NULL,
    IdComprobante char(13) NOT NULL,
    IdComplemento int NOT NULL DEFAULT 0,
    IdTarea varchar(10) NOT NULL,
    Fecha datetime NULL,
    Descripcion varchar(200) NULL,
    Observaciones varchar(max) NULL,
    Minutos int NULL
)
GO
CREATE INDEX IX_MV_DIARIOS_CPTE ON MV_DIARIOS (TC, IdComprobante, IdComplemento)
GO

CREATE VIEW V_MV_DIARIOS AS
SELECT ID, TC, IdComprobante AS IDCOMPROBANTE, IdComplemento AS IDCOMPLEMENTO, IdTarea, Fecha,
       Descripcion, Observaciones, Minutos
FROM MV_DIARIOS
GO

-- Observations of a voucher: Tipo_Obs EN (header), PP (footer), OC (other concepts).
CREATE TABLE MV_CPTE_OBSERV (
    ID int IDENTITY(1,1) NOT NULL PRIMARY KEY,
    TC char(4) NOT NULL,
    IdComprobante char(13) NOT NULL,
    IdComplemento int NOT NULL DEFAULT 0,
    Tipo_Obs char(2) NOT NULL,
    Observacion varchar(max) NULL,
    Importe money NULL,
    Importe_S_IVA money NULL,
    FechaVj datetime NULL,
    NroViaje varchar(20) NULL
)
GO
CREATE INDEX IX_MV_CPTE_OBSERV_CPTE ON MV_CPTE_OBSERV (TC, IdComprobante, IdComplemento)
GO

CREATE VIEW V_MV_CPTE_Observ AS
SELECT ID, TC, IdComprobante AS IDCOMPROBANTE, IdComplemento AS IDCOMPLEMENTO, Tipo_Obs,
       Observacion, Importe, Importe_S_IVA, FechaVj AS fechavj, NroViaje
FROM MV_CPTE_OBSERV
GO

-- Customs dispatches, found by the lot text.
CREATE TABLE stk_despachos (
    ID int IDENTITY(1,1) NOT NULL PRIMARY KEY,
    NroLote varchar(100) NOT NULL,
    ControladoPor varchar(50) NULL,
    Descripcion varchar(100) NULL,
    Fecha datetime NULL
)
GO
CREATE INDEX IX_stk_despachos_LOTE ON stk_despachos (NroLote)
GO

-- Exchange quotations: several rows a day may exist, the latest (highest ID) counts.
CREATE TABLE TA_COTIZACION (
    ID int IDENTITY(1,1) NOT NULL PRIMARY KEY,
    FECHA_HORA datetime NOT NULL,
    MONEDA2 decimal(18,6) NULL,
    MONEDA3 decimal(18,6) NULL
)
GO

-- Accounting entries: MV_ASIENTOS is created by impresion.sql.

-- Lines of "NP" orders not yet delivered in full.
CREATE VIEW VT_V_MV_Insumos_NPPendiente AS
SELECT ID, TC, IdComprobante AS IDCOMPROBANTE, IdComplemento AS IDCOMPLEMENTO,
       IdArticulo AS IDARTICULO, Cantidad AS CANTIDAD,
       Cantidad - COALESCE(CantidadEntregada, 0) AS PENDIENTE
FROM MV_CPTEINSUMOS
WHERE TC = 'NP' AND Cantidad > COALESCE(CantidadEntregada, 0)
GO
