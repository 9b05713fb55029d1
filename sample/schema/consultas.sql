-- Views and tables of the lookup dialogs (SQL Server dialect): the article lookup views, the
-- client view, the tables and views of the default query masks and the missing-stock table.

CREATE VIEW VT_MA_ARTICULOS AS
SELECT a.IdArticulo AS IDARTICULO, a.Descripcion AS DESCRIPCION, a.CuentaProveedor AS CUENTAPROVEEDOR,
       a.IdRubro AS IDRUBRO, a.IdTipo AS IDTIPO, a.IdFamilia AS IDFAMILIA, a.Unidad AS UNIDAD,
       a.Precio AS PRECIO1, a.Costo AS PRECIO2, a.Stock, a.PuntoPedido AS PUNTOPEDIDO,
       a.Insumo AS INSUMO, a.Suspendido AS SUSPENDIDO
FROM MA_ARTICULOS a
GO

CREATE VIEW VT_MA_ARTICULOS_1 AS
SELECT * FROM VT_MA_ARTICULOS WHERE INSUMO = 1
GO

CREATE VIEW VT_CLIENTES AS
SELECT Codigo AS CODIGO, Razon_Social AS RAZON_SOCIAL, Contacto AS CONTACTO,
       Cuit AS NUMERO_DOCUMENTO, Domicilio, Localidad, Telefono, Dada_De_Baja, Fax AS fax
FROM MA_CUENTAS
WHERE TipoCuenta = 'C'
GO

CREATE TABLE MA_CONTACTOS (
    ID int IDENTITY(1,1) NOT NULL PRIMARY KEY,
    CuentaRel varchar(15) NULL,
    Nombre_y_Apellido varchar(100) NOT NULL,
    Domicilio varchar(100) NULL,
    Localidad varchar(50) NULL,
    Telefono varchar(30) NULL
)
GO

CREATE TABLE TA_TECNICOS (
    IdTecnico char(4) NOT NULL,
    Nombre varchar(60) NULL,
    CONSTRAINT PK_TA_TECNICOS PRIMARY KEY (IdTecnico)
)
GO

CREATE VIEW V_TA_TECNICOS AS
SELECT IdTecnico AS IDTECNICO, Nombre AS NOMBRE FROM TA_TECNICOS
GO

CREATE TABLE MA_MANTENIMIENTOS (
    Codigo varchar(10) NOT NULL,
    Descripcion varchar(80) NULL,
    CONSTRAINT PK_MA_MANTENIMIENTOS PRIMARY KEY (Codigo)
)
GO

CREATE VIEW V_MA_MANTENIMIENTOS AS
SELECT Codigo AS CODIGO, Descripcion AS DESCRIPCION FROM MA_MANTENIMIENTOS
GO

CREATE TABLE TA_TAREAS_TRABAJO (
    IdTarea char(4) NOT NULL,
    Descripcion varchar(80) NULL,
    CONSTRAINT PK_TA_TAREAS_TRABAJO PRIMARY KEY (IdTarea)
)
GO

CREATE VIEW V_TA_Tareas AS
SELECT IdTarea, Descripcion FROM TA_TAREAS_TRABAJO
GO

CREATE TABLE TA_DEPOSITOS (
    IdDeposito char(4) NOT NULL,
    Descripcion varchar(50) NULL,
    UnidadNegocio char(4) NULL,
    CONSTRAINT PK_TA_DEPOSITOS PRIMARY KEY (IdDeposito)
)
GO

CREATE VIEW V_TA_DEPOSITO AS
SELECT Descripcion, IdDeposito, UnidadNegocio FROM TA_DEPOSITOS
GO

-- Articles reported as missing stock from the lookup (F12).
CREATE TABLE V_MV_FALTANTES (
    ID int IDENTITY(1,1) NOT NULL PRIMARY KEY,
    FechaHora datetime NOT NULL,
    IdArticulo char(25) NOT NULL,
    Descripcion varchar(100) NULL,
    Usuario varchar(100) NULL
)
GO
